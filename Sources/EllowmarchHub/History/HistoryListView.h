#pragma once

#include "EllowmarchHub/History/HistoryViewModel.h"

#include <QWidget>
#include <vector>

class CardFrame;
class HistoryEmptyState;
class HistoryRowCard;
class KeycapBadge;
class QLineEdit;
class QMessageBox;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class SymbolButton;
class TextLabel;

// The history tab: a header with the search box, the statistics of the whole history, the
// trigger key and the clear-all button, and below it one card per matching dictation,
// newest first, or an empty state. Cards are made as the list scrolls towards them, a
// batch at a time, so a full history opens and scrolls without delay. Owns its model.
class HistoryListView : public QWidget {
    Q_OBJECT

public:
    // Cards made at a time, when the end of those made comes near the visible part.
    static constexpr int rowBatchSize = 20;

    explicit HistoryListView(QWidget* parent = nullptr);

    HistoryViewModel& viewModel() { return model_; }

    // What a test reads of the drawing.
    QLineEdit& searchField() const { return *searchField_; }
    SymbolButton& clearSearchButton() const { return *clearSearchButton_; }
    SymbolButton& clearAllButton() const { return *clearAllButton_; }
    bool isClearAllShown() const;
    QString wordsStatistic() const;
    QString minutesStatistic() const;
    QString headerKeycap() const;
    const HistoryEmptyState& emptyState() const { return *emptyState_; }
    bool isEmptyStateShown() const;
    // The cards made so far, in list order.
    std::vector<HistoryRowCard*> rowCards() const;
    QScrollArea& scrollArea() const { return *scrollArea_; }
    // The clear-all question while it is up.
    QMessageBox* clearConfirmation() const { return confirmation_; }

    // The key cap's text for a stored trigger key: "fn", "⌥" for the right Option key and
    // "⌘" for anything else.
    static QString keycapText(const QString& triggerKeyRaw);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader();
    CardFrame* makeSearchBox(QWidget* parent);
    CardFrame* makeStatisticsPill(QWidget* parent);
    void refreshHeader();
    void rebuildContent();
    void appendRowsWhileNearEnd();
    void showClearConfirmation();

    HistoryViewModel model_;
    QLineEdit* searchField_ = nullptr;
    SymbolButton* clearSearchButton_ = nullptr;
    TextLabel* words_ = nullptr;
    TextLabel* minutes_ = nullptr;
    KeycapBadge* keycap_ = nullptr;
    CardFrame* clearAllFrame_ = nullptr;
    SymbolButton* clearAllButton_ = nullptr;
    QStackedWidget* content_ = nullptr;
    HistoryEmptyState* emptyState_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* rowsWidget_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    std::vector<HistoryItem> pendingRows_;
    size_t nextPendingRow_ = 0;
    QMessageBox* confirmation_ = nullptr;
};
