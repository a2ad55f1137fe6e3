#include "Platform/FileViewer.h"

#include "Base/SharedInstance.h"

FileViewer& FileViewer::shared()
{
    return SharedInstance<FileViewer>::get("FileViewer");
}

void FileViewer::setShared(FileViewer* viewer)
{
    SharedInstance<FileViewer>::install(viewer);
}
