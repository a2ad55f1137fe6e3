/*
 * Becomes the shared file viewer on construction and sets it to null on destruction.
 */
#include "Platform/Testing/FakeFileViewer.h"

FakeFileViewer::FakeFileViewer()
{
    FileViewer::setShared(this);
}

FakeFileViewer::~FakeFileViewer()
{
    FileViewer::setShared(nullptr);
}
