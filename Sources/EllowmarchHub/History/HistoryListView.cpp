/*
 * Draws the history from a HistoryViewModel and follows it through signals. A change of the items
 * or the search text runs rebuildContent, which refreshes the header, drops the cards and takes a
 * new snapshot of the matching items; appendRowsWhileNearEnd then turns that snapshot into cards
 * as the scroll bar moves or its range grows. Changes of the trigger key or the model status
 * refresh the header alone. Clicks and typing go to the model first, and the view reacts to what
 * the model signals back.
 */
#include "EllowmarchHub/History/HistoryListView.h"

#include "Base/UserDefaults.h"
#include "EllowmarchHub/Components/KeycapBadge.h"
#include "EllowmarchHub/History/HistoryEmptyState.h"
#include "EllowmarchHub/History/HistoryRowCard.h"
#include "EllowmarchHub/Kit/CardFrame.h"
#include "EllowmarchHub/Kit/ClearFill.h"
#include "EllowmarchHub/Kit/ScrollColumn.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Kit/WholePrompt.h"
#include "EllowmarchHub/Services/HistoryManager.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "EllowmarchHub/Theme/SystemColor.h"
#include "EllowmarchHub/Theme/ThemedWindow.h"
#include "LocalInference/ModelStatusManager.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/EllowmarchL10n.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

using Role = EllowmarchTheme::Role;

namespace {

// Sets only the radius and a thin border; the colours stay at the CardFrame defaults.
CardFrame::Look outlined(double radius)
{
    CardFrame::Look look;
    look.radius = radius;
    look.borderWidth = 0.75;
    return look;
}

// Read afresh on each call, so the header and the empty state show the key that is selected now.
QString storedKeycap()
{
    return HistoryListView::keycapText(DefaultTriggerKey::shared().selectedRawValue(UserDefaults::standard()));
}

} // namespace

HistoryListView::HistoryListView(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());

    content_ = new QStackedWidget(this);
    emptyState_ = new HistoryEmptyState(content_);
    content_->addWidget(emptyState_);

    rowsWidget_ = new QWidget;
    rows_ = new QVBoxLayout(rowsWidget_);
    rows_->setSpacing(10);
    // This stretch must stay the last item of the layout: it pushes a few cards to the top, and
    // new cards are inserted just before it.
    rows_->addStretch();
    scrollArea_ = ScrollColumn::wrap(rowsWidget_, content_);
    // The scroll bar, always shown, narrows the cards' column by its width; the column's
    // right margin gives that back, so the cards end where the header's buttons do.
    const int scrollBarWidth = scrollArea_->verticalScrollBar()->sizeHint().width();
    // With a bar 12 wide the right margin is 28 - 12 = 16; a bar wider than 28 gives 0 instead of
    // a negative margin.
    rows_->setContentsMargins(28, 0, std::max(0, 28 - scrollBarWidth), 24);
    content_->addWidget(scrollArea_);
    column->addWidget(content_, 1);

    QScrollBar* bar = scrollArea_->verticalScrollBar();
    // The value changes when the user scrolls, the range when the layout has taken in a new batch.
    // Without the second connection a tall window could stay partly empty, with nothing to scroll
    // that would ask for more.
    connect(bar, &QScrollBar::valueChanged, this, &HistoryListView::appendRowsWhileNearEnd);
    connect(bar, &QScrollBar::rangeChanged, this, &HistoryListView::appendRowsWhileNearEnd);

    connect(&model_, &HistoryViewModel::itemsChanged, this, &HistoryListView::rebuildContent);
    connect(&model_, &HistoryViewModel::searchTextChanged, this, &HistoryListView::rebuildContent);
    connect(&model_, &HistoryViewModel::showClearConfirmationChanged, this, &HistoryListView::showClearConfirmation);
    // The signal comes with the key of the changed setting, and settings other than the trigger
    // key do not touch the header.
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == SettingsKeys::triggerKey)
            refreshHeader();
    });
    connect(&DefaultTriggerKey::shared(), &DefaultTriggerKey::changed, this, &HistoryListView::refreshHeader);
    // Queued, so the refresh runs from the event loop once the emitting code has returned, and
    // reads the state it leaves behind rather than one halfway through a change.
    connect(&ModelStatusManager::shared(), &ModelStatusManager::objectWillChange, this, &HistoryListView::refreshHeader,
            Qt::QueuedConnection);
    // Has to come last: it reaches refreshHeader, which uses the labels, frames and empty state
    // created above without checking them for null.
    rebuildContent();
}

// The comparison is exact, case included, so an empty or unknown value ends at the last return.
QString HistoryListView::keycapText(const QString& triggerKeyRaw)
{
    if (triggerKeyRaw == QLatin1String("fn"))
        return QStringLiteral("fn");
    if (triggerKeyRaw == QLatin1String("rightOption"))
        return QString::fromUtf8("⌥");
    return QString::fromUtf8("⌘");
}

QWidget* HistoryListView::makeHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(28, 24, 28, 16);
    row->setSpacing(12);
    // The field and the space beside it share what the pill and the buttons leave.
    row->addWidget(makeSearchBox(header), 1);
    row->addStretch(1);
    row->addWidget(makeStatisticsPill(header));
    keycap_ = new KeycapBadge(storedKeycap(), 12, false, header);
    row->addWidget(keycap_);

    clearAllFrame_ = new CardFrame(outlined(8), header);
    clearAllFrame_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* frameLayout = new QHBoxLayout(clearAllFrame_);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    SymbolButton::Look look;
    look.symbol = QStringLiteral("trash");
    look.symbolSize = 11;
    look.horizontalPadding = 7;
    look.verticalPadding = 7;
    look.radius = 8;
    look.foreground = ThemeColor::of(Role::textSecondary, 0.7);
    clearAllButton_ = new SymbolButton({}, look, clearAllFrame_);
    clearAllButton_->setToolTip(EllowmarchL10n::tr("Clear history", "Verlauf leeren"));
    // Only raises the flag in the model; the question itself is opened by showClearConfirmation
    // when the model signals the change.
    connect(clearAllButton_, &SymbolButton::clicked, this, [this] { model_.setShowClearConfirmation(true); });
    frameLayout->addWidget(clearAllButton_);
    row->addWidget(clearAllFrame_);
    return header;
}

CardFrame* HistoryListView::makeSearchBox(QWidget* parent)
{
    auto* box = new CardFrame(outlined(10), parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(new SymbolLabel("magnifyingglass", 12, ThemeColor::of(Role::textSecondary), box));

    searchField_ = new QLineEdit(box);
    searchField_->setFrame(false);
    searchField_->setFont(HubFont::system(13));
    searchField_->setPlaceholderText(
        EllowmarchL10n::tr("Search dictations and apps...", "In Diktaten und Zielanwendungen suchen..."));
    searchField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    ClearFill::apply(*searchField_);
    searchField_->setMinimumWidth(200);
    WholePrompt::keep(*searchField_);
    connect(searchField_, &QLineEdit::textChanged, &model_, &HistoryViewModel::setSearchText);
    // The way back from the model to the field, needed when the text changes other than by typing.
    // The comparison matters: setText moves the cursor to the end, so without it typing in the
    // middle of a word would lose its place.
    connect(&model_, &HistoryViewModel::searchTextChanged, searchField_, [this] {
        if (searchField_->text() != model_.searchText())
            searchField_->setText(model_.searchText());
    });
    row->addWidget(searchField_, 1);

    SymbolButton::Look look;
    look.symbol = QStringLiteral("xmark.circle.fill");
    look.symbolSize = 11;
    look.horizontalPadding = 0;
    look.verticalPadding = 0;
    look.foreground = ThemeColor::of(Role::textSecondary);
    clearSearchButton_ = new SymbolButton({}, look, box);
    // Hidden until refreshHeader finds a search text in the model.
    clearSearchButton_->hide();
    connect(clearSearchButton_, &SymbolButton::clicked, &model_, &HistoryViewModel::clearSearch);
    row->addWidget(clearSearchButton_);
    return box;
}

CardFrame* HistoryListView::makeStatisticsPill(QWidget* parent)
{
    auto* pill = new CardFrame(outlined(8), parent);
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    const ThemeColor secondary = ThemeColor::of(Role::textSecondary);

    auto* wordsRow = new QHBoxLayout;
    wordsRow->setSpacing(4);
    wordsRow->addWidget(new SymbolLabel("waveform", 10, ThemeColor::of(Role::primaryAccent), pill));
    // Left blank here, like the minutes below; refreshHeader fills both before the constructor
    // ends.
    words_ = new TextLabel({}, HubFont::system(11, QFont::DemiBold, HubFont::Design::rounded), secondary, pill);
    wordsRow->addWidget(words_);
    row->addLayout(wordsRow);

    row->addWidget(
        new TextLabel(QString::fromUtf8("·"), HubFont::body(), ThemeColor::of(Role::textSecondary, 0.4), pill));

    auto* minutesRow = new QHBoxLayout;
    minutesRow->setSpacing(4);
    minutesRow->addWidget(new SymbolLabel("clock.arrow.circlepath", 10, ThemeColor::of(SystemColor::orange), pill));
    minutes_ = new TextLabel({}, HubFont::system(11, QFont::Medium), secondary, pill);
    minutesRow->addWidget(minutes_);
    row->addLayout(minutesRow);
    return pill;
}

// Brings the statistics and the key cap up to date each time the tab appears, whatever changed
// while it was out of sight.
void HistoryListView::showEvent(QShowEvent* event)
{
    refreshHeader();
    QWidget::showEvent(event);
}

// Puts the current totals, key cap and search state into widgets that already exist, without
// touching the cards. The totals come from HistoryManager and not from the filtered items, so a
// search leaves them as they are.
void HistoryListView::refreshHeader()
{
    const HistoryManager& store = HistoryManager::shared();
    words_->setText(
        EllowmarchL10n::tr(QStringLiteral("%1 words"), QStringLiteral("%1 Wörter")).arg(store.totalWordsDictated()));
    minutes_->setText(EllowmarchL10n::tr(QStringLiteral("%1m saved"), QStringLiteral("%1m gespart"))
                          .arg(store.estimatedMinutesSaved()));
    const QString keycap = storedKeycap();
    keycap_->setKeyText(keycap);
    clearSearchButton_->setVisible(!model_.searchText().isEmpty());
    // Asks for all items, not the matching ones: a search without a match still leaves the
    // clear-all button in place.
    clearAllFrame_->setVisible(!model_.items().empty());
    emptyState_->setContent(model_.searchText(), keycap);
}

void HistoryListView::rebuildContent()
{
    refreshHeader();
    // rowCards returns a vector of its own, so taking cards out of the layout does not upset this
    // loop.
    for (HistoryRowCard* card : rowCards()) {
        rows_->removeWidget(card);
        card->hide();
        // The rebuild can start from a click on one of these cards, such as its delete button, so
        // the card has to live until that click has been handled. Hiding it makes it vanish at
        // once.
        card->deleteLater();
    }
    // The snapshot and its index belong together and are replaced before the scroll bar is
    // touched, because moving the bar can call appendRowsWhileNearEnd straight away.
    pendingRows_ = model_.filteredItems();
    nextPendingRow_ = 0;
    // The two pages have no common pointer type that the conditional operator would find, hence
    // the cast.
    content_->setCurrentWidget(pendingRows_.empty() ? static_cast<QWidget*>(emptyState_) : scrollArea_);
    scrollArea_->verticalScrollBar()->setValue(0);
    // Needed besides the signal: a bar that already stood at 0 emits nothing, and the first batch
    // would not be made.
    appendRowsWhileNearEnd();
}

// Makes at most one batch per call. With 50 matches the index goes 0, 20, 40, 50, and later calls
// return early. In a viewport 600 high with a maximum of 3000, a value of 2500 leaves 500 and
// brings a batch, while 2300 leaves 700 and does not. Index 0 counts as near the end in any case,
// since the range may still be that of the cards just removed.
void HistoryListView::appendRowsWhileNearEnd()
{
    const QScrollBar* bar = scrollArea_->verticalScrollBar();
    // Less than a screenful below what is visible: make the next batch. The layout grows
    // the range later, which calls this again until the cards reach past the view.
    const bool nearEnd = nextPendingRow_ == 0 || bar->maximum() - bar->value() < scrollArea_->viewport()->height();
    if (!nearEnd || nextPendingRow_ >= pendingRows_.size())
        return;
    const size_t end = std::min(pendingRows_.size(), nextPendingRow_ + rowBatchSize);
    for (; nextPendingRow_ < end; ++nextPendingRow_) {
        auto* card = new HistoryRowCard(pendingRows_[nextPendingRow_], model_, rowsWidget_);
        // The last position belongs to the stretch, so count() - 1 puts the card after the earlier
        // cards and before it.
        rows_->insertWidget(rows_->count() - 1, card);
    }
}

// Runs on both changes of the flag. Lowering it ends at the first test, and a question that is
// already up is not opened twice.
void HistoryListView::showClearConfirmation()
{
    if (!model_.showClearConfirmation() || confirmation_)
        return;
    confirmation_ = new QMessageBox(this);
    // The dialog deletes itself once closed, so confirmation_ must be cleared in the finished
    // handler or it would dangle.
    confirmation_->setAttribute(Qt::WA_DeleteOnClose);
    confirmation_->setIcon(QMessageBox::Warning);
    confirmation_->setWindowTitle(EllowmarchL10n::tr("Clear history", "Verlauf leeren"));
    confirmation_->setText(EllowmarchL10n::tr("Clear entire dictation history?", "Gesamten Diktat-Verlauf leeren?"));
    confirmation_->setInformativeText(EllowmarchL10n::tr(
        "This will delete all past dictations from local storage.",
        "Hierdurch werden alle bisherigen Diktate unwiderruflich aus dem lokalen Speicher gelöscht."));
    QPushButton* clear =
        confirmation_->addButton(EllowmarchL10n::tr("Clear All", "Alles löschen"), QMessageBox::DestructiveRole);
    QPushButton* cancel = confirmation_->addButton(EllowmarchL10n::tr("Cancel", "Abbrechen"), QMessageBox::RejectRole);
    // Pressing Enter cancels, so the history is not lost by a stray key.
    confirmation_->setDefaultButton(cancel);
    ThemedWindow::follow(*confirmation_);
    // The clicked button is read while the pointer is still set, and the pointer is cleared before
    // the model signals anything. Closing the dialog in any way other than Clear All leaves the
    // history alone, but the flag is lowered in every case, so that a later click can raise it
    // again.
    connect(confirmation_, &QMessageBox::finished, this, [this, clear] {
        const bool confirmed = confirmation_->clickedButton() == clear;
        confirmation_ = nullptr;
        if (confirmed)
            model_.clearAll();
        model_.setShowClearConfirmation(false);
    });
    // Returns at once; the answer arrives through finished.
    confirmation_->open();
}

bool HistoryListView::isClearAllShown() const
{
    // The frame's own flag, so the answer holds even while the tab is not on screen.
    return !clearAllFrame_->isHidden();
}

QString HistoryListView::wordsStatistic() const
{
    return words_->text();
}

QString HistoryListView::minutesStatistic() const
{
    return minutes_->text();
}

QString HistoryListView::headerKeycap() const
{
    return keycap_->keyText();
}

bool HistoryListView::isEmptyStateShown() const
{
    return content_->currentWidget() == emptyState_;
}

std::vector<HistoryRowCard*> HistoryListView::rowCards() const
{
    std::vector<HistoryRowCard*> cards;
    for (int index = 0; index < rows_->count(); ++index) {
        // The stretch has no widget; qobject_cast gives null for it, and it is skipped.
        if (auto* card = qobject_cast<HistoryRowCard*>(rows_->itemAt(index)->widget()))
            cards.push_back(card);
    }
    return cards;
}
