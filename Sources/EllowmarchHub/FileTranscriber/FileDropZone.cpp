/*
 * Takes a dragged file and hands its path to the model, which starts the run. The hover mark lives
 * in the model: drag events set or clear it there, the model's change signal triggers a repaint,
 * and paintEvent reads it back to choose the colours.
 */
#include "EllowmarchHub/FileTranscriber/FileDropZone.h"

#include "EllowmarchHub/FileTranscriber/FileTranscriberViewModel.h"
#include "EllowmarchHub/Kit/RoundedRect.h"
#include "EllowmarchHub/Theme/EllowmarchTheme.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

namespace {

constexpr double radius = 14;
constexpr double lineWidth = 1.5;

} // namespace

FileDropZone::FileDropZone(FileTranscriberViewModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setAcceptDrops(true);
    // update has several overloads; qOverload<> picks the one without arguments, which repaints
    // the whole area.
    connect(&model_, &FileTranscriberViewModel::changed, this, qOverload<>(&QWidget::update));
}

QString FileDropZone::droppedFile(const QMimeData& data)
{
    const QList<QUrl> urls = data.urls();
    // The empty test must come first, since constFirst needs an element. A web link as the first
    // item gives an empty path, even when a local file follows it.
    if (urls.isEmpty() || !urls.constFirst().isLocalFile())
        return {};
    return urls.constFirst().toLocalFile();
}

bool FileDropZone::handleDrop(const QMimeData& data)
{
    // Qt sends no leave event after a drop, so the mark has to be cleared here, whether or not the
    // file is taken.
    model_.setTargeted(false);
    const QString path = droppedFile(data);
    return !path.isEmpty() && model_.processFile(path);
}

void FileDropZone::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool targeted = model_.isTargeted();
    QColor fill = targeted ? EllowmarchTheme::primaryAccent() : EllowmarchTheme::cardBackground();
    if (targeted)
        fill.setAlphaF(0.06);
    painter.fillPath(RoundedRect::path(rect(), radius), fill);
    QPen pen(targeted ? EllowmarchTheme::primaryAccent() : EllowmarchTheme::cardBorder(), lineWidth);
    // Dash lengths are in units of the line width: 6 drawn, 4 apart.
    pen.setDashPattern({6 / lineWidth, 4 / lineWidth});
    painter.strokePath(RoundedRect::insetOutline(rect(), radius, lineWidth), pen);
}

void FileDropZone::dragEnterEvent(QDragEnterEvent* event)
{
    // The mark is set only after acceptance, so a refused drag does not light up the zone.
    if (model_.isTranscribing() || droppedFile(*event->mimeData()).isEmpty())
        return event->ignore();
    event->acceptProposedAction();
    model_.setTargeted(true);
}

void FileDropZone::dragLeaveEvent(QDragLeaveEvent* event)
{
    model_.setTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void FileDropZone::dropEvent(QDropEvent* event)
{
    if (handleDrop(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}
