#pragma once

#include "Platform/FileViewer.h"

#include <QStringList>

// Records the files the file manager would show. Installs itself as the shared viewer for
// its lifetime.
class FakeFileViewer final : public FileViewer {
public:
    FakeFileViewer();
    ~FakeFileViewer() override;

    void selectFile(const QString& path) override { selected_.append(path); }

    const QStringList& selected() const { return selected_; }

private:
    QStringList selected_;
};
