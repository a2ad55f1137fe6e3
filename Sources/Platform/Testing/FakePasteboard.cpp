/*
 * Holds the clipboard as a list of items, each an ordered list of types with optional bytes. The
 * program's writes and another application's copy end in the same list, which all readers use, and
 * both raise the change count.
 */
#include "Platform/Testing/FakePasteboard.h"

FakePasteboard::FakePasteboard()
{
    Pasteboard::setGeneral(this);
}

FakePasteboard::~FakePasteboard()
{
    Pasteboard::setGeneral(nullptr);
}

int FakePasteboard::itemCount() const
{
    return static_cast<int>(items_.size());
}

QStringList FakePasteboard::types(int item) const
{
    QStringList types;
    if (item >= 0 && item < itemCount()) {
        for (const auto& [type, bytes] : items_[item])
            types << type;
    }
    return types;
}

std::optional<QByteArray> FakePasteboard::data(int item, const QString& type) const
{
    if (item < 0 || item >= itemCount())
        return std::nullopt;
    for (const auto& [declared, bytes] : items_[item]) {
        // A declared type without bytes gives none, just like an absent type or item; types()
        // tells them apart.
        if (declared == type)
            return bytes;
    }
    return std::nullopt;
}

void FakePasteboard::clearContents()
{
    items_.clear();
    ++changeCount_;
}

void FakePasteboard::writeItems(const std::vector<Item>& items)
{
    // Appends to what is there, so replacing the contents takes clearContents() first. From a
    // count of 0, the clear makes it 1 and the write 2.
    for (const Item& item : items) {
        DeclaredItem declared;
        for (auto entry = item.constBegin(); entry != item.constEnd(); ++entry)
            declared.emplace_back(entry.key(), entry.value());
        items_.push_back(std::move(declared));
    }
    ++changeCount_;
}

qint64 FakePasteboard::changeCount() const
{
    return changeCount_;
}

qint64 FakePasteboard::deliveryCount() const
{
    return deliveryCount_;
}

void FakePasteboard::copyFromAnotherApplication(std::vector<DeclaredItem> items)
{
    items_ = std::move(items);
    ++changeCount_;
}

QByteArray FakePasteboard::deliverToAnotherApplication()
{
    // Counted even when there is no plain text and the result is empty.
    ++deliveryCount_;
    return data(0, plainTextType).value_or(QByteArray());
}

std::vector<Pasteboard::Item> FakePasteboard::items() const
{
    std::vector<Item> readable;
    for (const DeclaredItem& declared : items_) {
        Item item;
        for (const auto& [type, bytes] : declared) {
            // Unreadable types are left out, but their item stays, even if empty, so the indexes
            // still match those of data().
            if (bytes)
                item.insert(type, *bytes);
        }
        readable.push_back(item);
    }
    return readable;
}
