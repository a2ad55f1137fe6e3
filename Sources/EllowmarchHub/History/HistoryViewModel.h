#pragma once

#include "EllowmarchHub/Services/HistoryItem.h"

#include <QObject>
#include <QUuid>
#include <optional>
#include <vector>

// The history tab's state: a snapshot of the store's records (newest first), the search
// text, the record whose text was copied a moment ago and whether the clear-all question is
// up. The snapshot is read when the model is made and again only after a deletion; clearing
// empties it. Everything else goes straight to HistoryManager::shared(), which writes the
// file. Main thread.
class HistoryViewModel : public QObject {
    Q_OBJECT

public:
    // How long a copied record keeps its mark.
    static constexpr double copiedMarkSeconds = 1.2;

    explicit HistoryViewModel(QObject* parent = nullptr);

    const std::vector<HistoryItem>& items() const { return items_; }
    QString searchText() const { return searchText_; }
    std::optional<QUuid> copiedId() const { return copiedId_; }
    bool showClearConfirmation() const { return showClearConfirmation_; }

    // The records whose text, application name or raw text contains the search text,
    // ignoring case but not accents, in the snapshot's order; all of them for an empty
    // search text (one of spaces is not empty). Computed at every call.
    std::vector<HistoryItem> filteredItems() const;

    void setSearchText(const QString& text);
    void clearSearch() { setSearchText({}); }
    void setShowClearConfirmation(bool shown);
    // Empties the store and the snapshot; the search text and the mark stay.
    void clearAll();
    // Puts the record's text on the clipboard and marks the record for 1.2 s. The mark's
    // end is not moved by a later copy: it ends 1.2 s after the first.
    void copy(const HistoryItem& item);
    // Puts the record's raw text on the clipboard, without a mark.
    void copyRawText(const HistoryItem& item);
    // Removes the record from the store and reads the whole list back, so records added
    // since the tab opened appear as well.
    void deleteItem(const HistoryItem& item);

signals:
    void itemsChanged();
    void searchTextChanged();
    void copiedIdChanged();
    void showClearConfirmationChanged();

private:
    void setItems(std::vector<HistoryItem> items);
    void setCopiedId(std::optional<QUuid> id);

    std::vector<HistoryItem> items_;
    QString searchText_;
    std::optional<QUuid> copiedId_;
    bool showClearConfirmation_ = false;
};
