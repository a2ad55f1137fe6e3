#pragma once

#include <QWidget>

class FileTranscriberViewModel;
class QMimeData;

// The dashed, rounded area of the file-transcription tab that takes a dropped file, drawn
// in the accent while the model says a file is over it. Only the first item of a drag
// counts, and only when it is a local file (a folder too: the run reports what it cannot
// read). While a run is going every drag is refused.
class FileDropZone : public QWidget {
    Q_OBJECT

public:
    explicit FileDropZone(FileTranscriberViewModel& model, QWidget* parent = nullptr);

    // The path of the first item when it is a local file; empty otherwise.
    static QString droppedFile(const QMimeData& data);
    // Whether the drop was taken: a local file while no run is going starts a run.
    bool handleDrop(const QMimeData& data);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    FileTranscriberViewModel& model_;
};
