#pragma once

#include <QString>

// The desktop's file manager. Main thread only.
class FileViewer {
public:
    virtual ~FileViewer() = default;

    // Opens the file's folder with the file selected; does not wait for the file manager.
    virtual void selectFile(const QString& path) = 0;

    static FileViewer& shared();
    static void setShared(FileViewer* viewer);
};
