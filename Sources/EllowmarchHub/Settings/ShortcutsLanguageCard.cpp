/*
 * Builds the settings card for the push-to-talk key, the scratchpad shortcut and the spoken
 * language, and keeps its marks in step with the view model. The constructor creates the three
 * sections once; after that render() restyles the same widgets and refills the language picker.
 * The click handlers only call the model, and the repaint comes back through settingChanged or
 * through a change of the default trigger key. The sections have to exist before the first
 * render(), which dereferences the widgets they create.
 */
#include "EllowmarchHub/Settings/ShortcutsLanguageCard.h"

#include "Base/PreferredLanguages.h"
#include "EllowmarchHub/Components/KeycapBadge.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Settings/OptionButton.h"
#include "EllowmarchHub/Settings/SettingsHubViewModel.h"
#include "EllowmarchHub/Settings/ShortcutRecorderButton.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/EllowmarchL10n.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;
using Role = EllowmarchTheme::Role;

namespace {

TextLabel* caption(const QString& text)
{
    return new TextLabel(text, HubFont::system(12, QFont::Medium), ThemeColor::of(Role::textSecondary));
}

TextLabel* help(const QString& text)
{
    auto* label = new TextLabel(text, HubFont::system(11), ThemeColor::of(Role::textSecondary, 0.8));
    label->setWordWrap(true);
    return label;
}

// Removes the default margins so that the rows of a section line up with the card's own content
// edge. The layout is installed on the widget, which therefore owns it.
QVBoxLayout* section(QWidget* widget)
{
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    return column;
}

// Shared by the trigger buttons and the automatic-language button, so a chosen option looks the
// same in both sections. It covers only fill and border; render() sets fonts and check marks
// separately.
OptionButton::Look choiceLook(bool selected)
{
    return {.radius = 8,
            .fill = ThemeColor::of(selected ? Role::surfaceSubtle : Role::cardBackground),
            .border = selected ? ThemeColor::of(Role::primaryAccent, 0.4) : ThemeColor::of(Role::cardBorder)};
}

} // namespace

ShortcutsLanguageCard::ShortcutsLanguageCard(SettingsHubViewModel& model, UserDefaults& defaults, QWidget* parent)
    : SectionCard(u"keyboard"_s, EllowmarchL10n::tr(u"Keyboard Shortcuts & Language"_s, u"Tastenkürzel & Sprache"_s),
                  14, 0.75, parent),
      model_(model)
{
    addWidget(triggerSection());
    addDivider();
    addWidget(scratchpadSection(defaults));
    addDivider();
    addWidget(languageSection());
    // Other keys are ignored, because each render() also clears and rebuilds the whole picker. A
    // new setting shown by render() needs its key added here, or the card goes stale when it
    // changes.
    connect(&model_, &SettingsHubViewModel::settingChanged, this, [this](const QString& key) {
        if (key == SettingsKeys::triggerKey || key == SettingsKeys::language)
            render();
    });
    // While no key is stored, the one marked is the key the layout makes the default.
    connect(&DefaultTriggerKey::shared(), &DefaultTriggerKey::changed, this, &ShortcutsLanguageCard::render);
    // No signal has arrived yet, so this first pass sets the marks and fills the picker, which has
    // no rows until then.
    render();
}

// Linear search over the entries built by triggerSection(). The value must be "fn", "rightOption"
// or "rightCommand": the assertion disappears in builds without Qt debugging, and an unknown value
// would then dereference end(). The returned reference stays valid because triggerButtons_ grows
// only during construction.
const ShortcutsLanguageCard::TriggerButton& ShortcutsLanguageCard::triggerEntry(const QString& rawValue) const
{
    const auto entry = std::find_if(triggerButtons_.begin(), triggerButtons_.end(),
                                    [&](const TriggerButton& button) { return button.rawValue == rawValue; });
    Q_ASSERT(entry != triggerButtons_.end());
    return *entry;
}

OptionButton& ShortcutsLanguageCard::triggerButton(const QString& rawValue) const
{
    return *triggerEntry(rawValue).button;
}

// Asks for isHidden() rather than isVisible(), since isVisible() is also false while the window
// around the card is not shown. This way the answer reflects what render() last set, even for a
// card that was never on screen.
bool ShortcutsLanguageCard::marksTriggerKey(const QString& rawValue) const
{
    return !triggerEntry(rawValue).mark->isHidden();
}

QWidget* ShortcutsLanguageCard::triggerSection()
{
    auto* widget = new QWidget;
    QVBoxLayout* column = section(widget);
    column->addWidget(
        caption(EllowmarchL10n::tr(u"Push-to-Talk Shortcut (hold to dictate, double-tap for hands-free):"_s,
                                   u"Push-to-Talk Taste (halten zum Diktieren, Doppeltipp für Freihand):"_s)));
    struct Key {
        QString rawValue;
        QString label;
        QString keycap;
    };
    // The raw values are the identifiers passed to the model and matched by triggerEntry(), so
    // they stay untranslated; only the labels follow the interface language.
    const Key keys[] = {
        {u"fn"_s, u"Fn / Globe"_s, u"fn"_s},
        {u"rightOption"_s, EllowmarchL10n::tr(u"Option (Right ⌥)"_s, u"Option (⌥ Rechts)"_s), u"⌥"_s},
        {u"rightCommand"_s, EllowmarchL10n::tr(u"Command (Right ⌘)"_s, u"Command (⌘ Rechts)"_s), u"⌘"_s},
    };
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    for (const Key& key : keys) {
        // The entry holds plain pointers, so the copy stored in triggerButtons_ refers to the same
        // widgets that are placed in the row.
        TriggerButton entry{
            key.rawValue, new OptionButton(8, QMargins(12, 8, 12, 8)), new KeycapBadge(key.keycap, 12),
            new TextLabel(key.label, HubFont::system(12, QFont::Medium), ThemeColor::of(Role::textPrimary)),
            new SymbolLabel(u"checkmark"_s, 10, ThemeColor::of(Role::primaryAccent))};
        entry.button->addContent(entry.keycap);
        entry.button->addContent(entry.label);
        entry.button->addStretch();
        entry.button->addContent(entry.mark);
        // The raw value is copied into the lambda because keys is a local array that is gone by
        // the time a click arrives.
        connect(entry.button, &OptionButton::clicked, this,
                [this, raw = key.rawValue] { model_.chooseTriggerKey(raw); });
        // A key the platform cannot deliver keeps its place in the row but is disabled, so it
        // cannot be clicked. render() may still mark it if the model reports it as selected.
        if (!SettingsHubViewModel::isTriggerKeyAvailable(key.rawValue)) {
            entry.button->setEnabled(false);
            entry.button->setCursor(Qt::ArrowCursor);
            entry.label->setColor(ThemeColor::of(Role::textSecondary));
        }
        row->addWidget(entry.button, 1);
        triggerButtons_.push_back(entry);
    }
    column->addLayout(row);
    if (!SettingsHubViewModel::isTriggerKeyAvailable(u"fn"_s))
        column->addWidget(help(EllowmarchL10n::tr(u"Fn / Globe is not available: X11 does not report this key."_s,
                                                  u"Fn / Globe ist nicht verfügbar: X11 meldet diese Taste nicht."_s)));
    return widget;
}

QWidget* ShortcutsLanguageCard::scratchpadSection(UserDefaults& defaults)
{
    auto* widget = new QWidget;
    QVBoxLayout* column = section(widget);
    column->addWidget(
        caption(EllowmarchL10n::tr(u"Scratchpad Global Shortcut:"_s, u"Globales Scratchpad-Tastenkürzel:"_s)));
    // The recorder works on the defaults directly and not through model_, which is why render()
    // never touches it.
    recorder_ = new ShortcutRecorderButton(defaults);
    column->addWidget(recorder_);
    column->addWidget(
        help(EllowmarchL10n::tr(u"Click to record any custom shortcut, or choose a preset. Default is ⌃⌥S to avoid "
                                u"conflicts with international layouts (such as Polish 'ś' on Option+S)."_s,
                                u"Klicken, um ein beliebiges Tastenkürzel aufzuzeichnen, oder Vorlage wählen. Standard "
                                u"ist ⌃⌥S zur Vermeidung von Konflikten mit internationalen Tastaturen (wie 'ś' bei "
                                u"Option+S)."_s)));
    return widget;
}

QWidget* ShortcutsLanguageCard::languageSection()
{
    auto* widget = new QWidget;
    QVBoxLayout* column = section(widget);
    column->addWidget(caption(EllowmarchL10n::tr(u"Spoken Language:"_s, u"Gesprochene Sprache:"_s)));

    autoButton_ = new OptionButton(6, QMargins(10, 7, 10, 7));
    // Created with an empty look; render() supplies the font, padding and colours, which depend on
    // whether automatic detection is selected.
    autoTag_ = new SymbolButton(u"AUTO"_s, {});
    autoLabel_ = new TextLabel(TranscriptionLanguage::automatic().displayName(), HubFont::system(12, QFont::Medium),
                               ThemeColor::of(Role::textPrimary));
    autoMark_ = new SymbolLabel(u"checkmark"_s, 9, ThemeColor::of(Role::primaryAccent));
    autoButton_->addContent(autoTag_);
    autoButton_->addContent(autoLabel_);
    autoButton_->addContent(autoMark_);
    connect(autoButton_, &OptionButton::clicked, this,
            [this] { model_.chooseLanguage(TranscriptionLanguage::automatic()); });

    picker_ = new QComboBox;
    picker_->setMaximumWidth(280);
    picker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // activated, not currentIndexChanged: choosing the row already shown still stores it,
    // and showing a value written elsewhere stores nothing.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        // Only language rows carry data. A header or separator yields an empty string here and is
        // dropped, so it can never be stored as a language.
        const QString raw = picker_->itemData(index).toString();
        if (!raw.isEmpty())
            model_.setLanguageSelection(raw);
    });

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(autoButton_);
    row->addWidget(picker_, 1);
    row->addStretch(0);
    column->addLayout(row);
    column->addWidget(help(SettingsHubViewModel::languageHelpText()));
    return widget;
}

// Rebuilds every row from the current preferred languages. clear() also discards the current row,
// so the caller has to select one again afterwards and should block the picker's signals
// meanwhile.
void ShortcutsLanguageCard::fillPicker()
{
    using Kind = SettingsHubViewModel::LanguageRow::Kind;
    picker_->clear();
    // A QComboBox uses a QStandardItemModel unless it is given another model. If the picker ever
    // gets a different one, this cast returns null and the header branch below breaks.
    auto* items = qobject_cast<QStandardItemModel*>(picker_->model());
    for (const auto& row : SettingsHubViewModel::languagePickerRows(PreferredLanguages::current())) {
        switch (row.kind) {
        // Inserting at count() appends the separator after the rows added so far.
        case Kind::separator: picker_->insertSeparator(picker_->count()); break;
        case Kind::header: {
            picker_->addItem(row.title);
            QStandardItem* item = items->item(picker_->count() - 1);
            // Without flags the header can be neither selected nor activated, yet it stays visible
            // as a group title. It is found at count() - 1 because addItem() has just appended it.
            item->setFlags(Qt::NoItemFlags);
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
            break;
        }
        // The raw value is stored as the item's user data, the role that itemData() and findData()
        // use by default.
        case Kind::language: picker_->addItem(row.title, row.rawValue); break;
        }
    }
}

// Reads the whole state from the model on each call and keeps none of its own, so repeated or
// extra calls do no harm.
void ShortcutsLanguageCard::render()
{
    for (const TriggerButton& entry : triggerButtons_) {
        const bool selected = model_.isTriggerKeySelected(entry.rawValue);
        entry.button->setLook(choiceLook(selected));
        entry.keycap->setHighlighted(selected);
        entry.label->setFont(HubFont::system(12, selected ? QFont::Bold : QFont::Medium));
        entry.mark->setVisible(selected);
    }
    const bool autoSelected = model_.isLanguageSelected(TranscriptionLanguage::automatic());
    autoButton_->setLook(choiceLook(autoSelected));
    autoTag_->setLook(
        {.symbol = {},
         .font = HubFont::system(10, QFont::Black, HubFont::Design::monospaced),
         .horizontalPadding = 5,
         .verticalPadding = 2,
         .radius = 4,
         .foreground = ThemeColor::of(autoSelected ? Role::primaryAccent : Role::textSecondary),
         .symbolForeground = std::nullopt,
         .background = autoSelected ? ThemeColor::of(Role::primaryAccent, 0.18) : ThemeColor::of(Role::surfaceSubtle)});
    autoLabel_->setFont(HubFont::system(12, autoSelected ? QFont::Bold : QFont::Medium));
    autoMark_->setVisible(autoSelected);

    // Keeps the refill silent: clearing and adding rows moves the current index several times, and
    // listeners should not see those intermediate values. The blocker lasts until the end of the
    // function, so it covers the final selection too.
    const QSignalBlocker blocker(picker_);
    fillPicker();
    // Must follow the refill, which dropped the previous row. When no row carries the selection,
    // findData() returns -1 and the picker shows no current row.
    picker_->setCurrentIndex(picker_->findData(model_.languageSelection()));
}
