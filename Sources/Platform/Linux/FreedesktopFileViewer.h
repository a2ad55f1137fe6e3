#pragma once

#include "Platform/FileViewer.h"

// Selects files through the file manager's D-Bus interface (org.freedesktop.FileManager1),
// which the common file managers offer; without one it opens the file's folder.
class FreedesktopFileViewer final : public FileViewer {
public:
    void selectFile(const QString& path) override;
};
