/*
 * Keeps a copy of the stored records for the history tab and turns its commands into calls to the
 * shared HistoryManager or the pasteboard. Searching works on the copy and never reads the store.
 * Each setter stores the new value before it emits, so a slot that reads the model back sees the
 * new state.
 */
#include "EllowmarchHub/History/HistoryViewModel.h"

#include "Base/LocaleTextSearch.h"
#include "Base/Scheduler.h"
#include "EllowmarchHub/Services/HistoryManager.h"
#include "Platform/Pasteboard.h"

#include <QPointer>

namespace {

void putOnPasteboard(const QString& text)
{
    Pasteboard& pasteboard = Pasteboard::general();
    pasteboard.clearContents();
    pasteboard.writeItems({{{Pasteboard::plainTextType, text.toUtf8()}}});
}

} // namespace

HistoryViewModel::HistoryViewModel(QObject* parent) : QObject(parent), items_(HistoryManager::shared().allItems()) {}

std::vector<HistoryItem> HistoryViewModel::filteredItems() const
{
    if (searchText_.isEmpty())
        return items_;
    const LocaleTextSearch search(searchText_);
    std::vector<HistoryItem> result;
    for (const HistoryItem& item : items_) {
        if (search.isFoundIn(item.text) || search.isFoundIn(item.appName) || search.isFoundIn(item.rawText))
            result.push_back(item);
    }
    return result;
}

void HistoryViewModel::setSearchText(const QString& text)
{
    if (text == searchText_)
        return;
    searchText_ = text;
    emit searchTextChanged();
}

void HistoryViewModel::setShowClearConfirmation(bool shown)
{
    if (shown == showClearConfirmation_)
        return;
    showClearConfirmation_ = shown;
    emit showClearConfirmationChanged();
}

void HistoryViewModel::clearAll()
{
    HistoryManager::shared().clearAll();
    setItems({});
}

void HistoryViewModel::copy(const HistoryItem& item)
{
    putOnPasteboard(item.text);
    setCopiedId(item.id);
    // The timer clears whatever mark is set when it fires: if B is copied 1.0 s after A, B's mark
    // lasts 0.2 s, and B's own timer then finds nothing to clear. The QPointer covers a model
    // deleted before the timer fires.
    Scheduler::main().schedule(copiedMarkSeconds, [model = QPointer(this)] {
        if (model)
            model->setCopiedId(std::nullopt);
    });
}

void HistoryViewModel::copyRawText(const HistoryItem& item)
{
    putOnPasteboard(item.rawText);
}

void HistoryViewModel::deleteItem(const HistoryItem& item)
{
    HistoryManager::shared().deleteItem(item.id);
    // The item may be a reference into items_, which this replaces, so it must not be read after
    // this line.
    setItems(HistoryManager::shared().allItems());
}

void HistoryViewModel::setItems(std::vector<HistoryItem> items)
{
    items_ = std::move(items);
    emit itemsChanged();
}

void HistoryViewModel::setCopiedId(std::optional<QUuid> id)
{
    if (id == copiedId_)
        return;
    copiedId_ = id;
    emit copiedIdChanged();
}
