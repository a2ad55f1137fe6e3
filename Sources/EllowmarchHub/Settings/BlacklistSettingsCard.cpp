/*
 * Lets the user keep the list of blocked applications from one card. An id typed in the field or a
 * file from the injected chooser goes to BlacklistViewModel, which writes it to the store, reads
 * the list back and signals; renderList then rebuilds the rows from that copy. The card holds no
 * list of its own, and the typed text is also kept in the view model, with the field and the Block
 * button following its signal. Creation order matters: entryRow needs the view model in place, and
 * the first renderList needs the list layout.
 */
#include "EllowmarchHub/Settings/BlacklistSettingsCard.h"

#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Settings/BlacklistViewModel.h"
#include "EllowmarchHub/Settings/OptionButton.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Role = EllowmarchTheme::Role;

namespace {

// A row of the list: drawn as a rounded surface, not clickable itself.
class EntryRow : public CardFrame {
public:
    EntryRow() : CardFrame(Look{.fill = ThemeColor::of(Role::surfaceSubtle, 0.6), .borderWidth = 0, .radius = 6}) {}
};

} // namespace

// The initialisers run in the order of the member declarations, so list_ must stay declared ahead
// of listLayout_, which is built on it. The list starts as a parentless widget and is adopted by
// the card when addWidget puts it into the column.
BlacklistSettingsCard::BlacklistSettingsCard(AppBlacklistManager& store, ApplicationChooser chooser, QWidget* parent)
    : SectionCard(u"hand.raised.slash"_s, EllowmarchL10n::tr(u"App Blocklist"_s, u"App-Sperrliste"_s), 14, 1, parent),
      viewModel_(new BlacklistViewModel(store, this)),
      chooser_(std::move(chooser)),
      chooseButton_(new SymbolButton(EllowmarchL10n::tr(u"Choose App..."_s, u"Programm auswählen..."_s),
                                     SymbolButton::Look{.symbol = u"plus.circle"_s,
                                                        .symbolSize = 11,
                                                        .font = HubFont::system(11, QFont::DemiBold),
                                                        .spacing = 5,
                                                        .horizontalPadding = 10,
                                                        .verticalPadding = 5,
                                                        .radius = 6,
                                                        .foreground = ThemeColor::of(Role::actionButtonForeground),
                                                        .symbolForeground = std::nullopt,
                                                        .background = ThemeColor::of(Role::actionButtonBackground)})),
      list_(new QWidget),
      listLayout_(new QVBoxLayout(list_))
{
    // The header already ends in a stretch, so the button lands at the trailing edge, opposite the
    // title.
    header().addWidget(chooseButton_);
    // The chooser is called with the card's window as the dialog's parent. A cancelled choice
    // gives no value and leaves the view model untouched; a chosen path is turned into a file URL,
    // the form addApp takes.
    connect(chooseButton_, &SymbolButton::clicked, this, [this] {
        if (const auto chosen = chooser_(window()))
            viewModel_->addApp(QUrl::fromLocalFile(*chosen));
    });
    auto* description =
        new TextLabel(EllowmarchL10n::tr(
                          u"Ellowmarch automatically ignores push-to-talk dictation in these sensitive applications:"_s,
                          u"In diesen Programmen reagiert Ellowmarch nicht auf die Push-to-Talk-Taste:"_s),
                      HubFont::subheadline(), ThemeColor::of(Role::textSecondary));
    description->setWordWrap(true);
    addWidget(description);
    addWidget(entryRow());
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(6);
    addWidget(list_);
    // The view model filled its list in its constructor, before anything was connected, so no
    // signal announces the first contents and renderList is called once by hand.
    connect(viewModel_, &BlacklistViewModel::blacklistedAppsChanged, this, &BlacklistSettingsCard::renderList);
    renderList();
}

// Searches below list_ alone, so the Choose and Block buttons, which sit elsewhere in the card,
// are not in the result. The pointers hold only until the next renderList, which replaces the
// rows.
QList<SymbolButton*> BlacklistSettingsCard::removeButtons() const
{
    return list_->findChildren<SymbolButton*>();
}

// Builds the field and the Block button and ties both to the view model's text. It sets field_ and
// blockButton_, which are null until it has run, and returns the row without a parent for the
// caller to place.
QWidget* BlacklistSettingsCard::entryRow()
{
    auto* widget = new QWidget;
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    field_ = new QLineEdit;
    field_->setPlaceholderText(
        EllowmarchL10n::tr(u"Or enter App ID manually (e.g. com.1password.1password)..."_s,
                           u"Oder App-ID manuell eingeben (z. B. com.1password.1password)..."_s));
    field_->setFont(HubFont::system(12, QFont::Normal, HubFont::Design::monospaced));
    restyleField();
    // textEdited fires for the user's typing but not for setText, so text written into the field
    // from the view model is not sent back to it.
    connect(field_, &QLineEdit::textEdited, viewModel_, &BlacklistViewModel::setNewAppBundle);
    connect(field_, &QLineEdit::returnPressed, viewModel_, &BlacklistViewModel::add);

    blockButton_ = new SymbolButton(EllowmarchL10n::tr(u"Block"_s, u"Sperren"_s),
                                    SymbolButton::Look{.symbol = {},
                                                       .font = HubFont::system(11, QFont::Medium),
                                                       .horizontalPadding = 12,
                                                       .verticalPadding = 7,
                                                       .radius = 7,
                                                       .symbolForeground = std::nullopt,
                                                       .background = ThemeColor::of(Role::surfaceSubtle)});
    // The view model's text starts empty and no signal has reported that, so the disabled state is
    // set here; later changes go through newAppBundleChanged.
    blockButton_->setEnabled(false);
    connect(blockButton_, &SymbolButton::clicked, viewModel_, &BlacklistViewModel::add);
    connect(viewModel_, &BlacklistViewModel::newAppBundleChanged, this, [this] {
        // While the user types, the field already holds the new text. Setting it again would move
        // the cursor to the end, which would disturb an edit in the middle of an id. The texts
        // differ when the view model changed its text itself, as when add() empties it.
        if (field_->text() != viewModel_->newAppBundle())
            field_->setText(viewModel_->newAppBundle());
        blockButton_->setEnabled(!viewModel_->newAppBundle().isEmpty());
    });

    row->addWidget(field_, 1);
    row->addWidget(blockButton_);
    return widget;
}

// The field's rounded surface and thin outline in the theme's colours, set again when the
// appearance changes.
void BlacklistSettingsCard::restyleField()
{
    // The colours are written into the style sheet as plain text, so they do not follow the theme
    // by themselves. HexArgb keeps the alpha: a half-transparent white becomes #80ffffff, where
    // the shorter RGB form would make it opaque.
    field_->setStyleSheet(u"QLineEdit { padding: 7px 10px; border-radius: 7px; background: %1; border: 0.75px solid "
                          u"%2; color: %3; }"_s.arg(EllowmarchTheme::surfaceSubtle().name(QColor::HexArgb),
                                                    EllowmarchTheme::cardBorder().name(QColor::HexArgb),
                                                    EllowmarchTheme::textPrimary().name(QColor::HexArgb)));
}

void BlacklistSettingsCard::changeEvent(QEvent* event)
{
    SectionCard::changeEvent(event);
    // A palette change can arrive before entryRow has made the field, hence the null check.
    if (event->type() == QEvent::PaletteChange && field_)
        restyleField();
}

// Empties the layout and builds a fresh row for each id instead of comparing old and new lists.
// takeAt(0) gives null once no item is left, which ends the loop.
void BlacklistSettingsCard::renderList()
{
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& bundleId : viewModel_->blacklistedApps()) {
        auto* rowWidget = new EntryRow;
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(10, 6, 10, 6);
        row->addWidget(new SymbolLabel(u"shield.slash"_s, 11, ThemeColor::of(Role::textSecondary)));
        row->addWidget(new TextLabel(bundleId, HubFont::system(12, QFont::Normal, HubFont::Design::monospaced),
                                     ThemeColor::of(Role::textPrimary)));
        row->addStretch(1);
        auto* remove = new SymbolButton({}, SymbolButton::Look{.symbol = u"trash"_s,
                                                               .symbolSize = 10,
                                                               .font = HubFont::system(10),
                                                               .horizontalPadding = 4,
                                                               .verticalPadding = 4,
                                                               .foreground = ThemeColor::of(Role::textSecondary, 0.6),
                                                               .symbolForeground = std::nullopt,
                                                               .background = std::nullopt});
        // The id is captured by value because the loop's reference points into the view model's
        // list, which reload() replaces.
        connect(remove, &SymbolButton::clicked, this, [this, bundleId] { viewModel_->remove(bundleId); });
        row->addWidget(remove);
        listLayout_->addWidget(rowWidget);
    }
    // A hidden widget takes no room in the column, so an empty list leaves no gap of the card's
    // spacing below the entry row.
    list_->setVisible(!viewModel_->blacklistedApps().isEmpty());
}
