/*
 * Presents the system clipboard as a pasteboard with at most one item, read and written through
 * Qt. Written data counts each read of its formats, and the clipboard's change signal drives a
 * separate change count, so a caller can tell a paste from a new copy.
 */
#include "Platform/Linux/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Counts the reads of its formats: when another application pastes, Qt reads the bytes
// from here to answer its request.
class CountingMimeData : public QMimeData {
public:
    // The counter is shared because the clipboard owns this object and may keep it longer than the
    // pasteboard lives.
    explicit CountingMimeData(std::shared_ptr<std::atomic<qint64>> reads) : reads_(std::move(reads)) {}

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        ++*reads_;
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    std::shared_ptr<std::atomic<qint64>> reads_;
};

// Keeps MIME names such as "text/html" and leaves out bare names such as "UTF8_STRING".
bool isSavedFormat(const QString& format)
{
    return format.contains(QLatin1Char('/'));
}

} // namespace

QtPasteboard::QtPasteboard() : deliveries_(std::make_shared<std::atomic<qint64>>(0))
{
    // Emitted inside our own writes as well as for other applications' writes.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &context_, [this] { ++changeCount_; });
}

QtPasteboard::~QtPasteboard() = default;

const QMimeData* QtPasteboard::contents() const
{
    return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
}

int QtPasteboard::itemCount() const
{
    return types(0).isEmpty() ? 0 : 1;
}

QStringList QtPasteboard::types(int item) const
{
    const QMimeData* mimeData = contents();
    if (item != 0 || !mimeData)
        return {};
    QStringList formats = mimeData->formats();
    formats.removeIf([](const QString& format) { return !isSavedFormat(format); });
    return formats;
}

std::optional<QByteArray> QtPasteboard::data(int item, const QString& type) const
{
    const QMimeData* mimeData = contents();
    if (item != 0 || !mimeData || !mimeData->hasFormat(type))
        return std::nullopt;
    return mimeData->data(type);
}

void QtPasteboard::clearContents()
{
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

// Merges all items into one, and the first value for a format wins: {text/plain: a} followed by
// {text/plain: b, text/html: c} gives a and c.
void QtPasteboard::writeItems(const std::vector<Item>& items)
{
    auto* mimeData = new CountingMimeData(deliveries_);
    for (const Item& item : items) {
        for (auto entry = item.constBegin(); entry != item.constEnd(); ++entry) {
            if (!mimeData->hasFormat(entry.key()))
                mimeData->setData(entry.key(), entry.value());
        }
    }
    // The clipboard takes ownership, so the data is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mimeData, QClipboard::Clipboard);
}

qint64 QtPasteboard::changeCount() const
{
    return changeCount_;
}

qint64 QtPasteboard::deliveryCount() const
{
    return deliveries_->load();
}
