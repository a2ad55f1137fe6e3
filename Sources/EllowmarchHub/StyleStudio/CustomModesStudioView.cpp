/*
 * Lays out the style page: a header, the focused application with its detected preset, a list of
 * mode descriptions and a preview with one pill per previewable mode. The make functions build
 * everything once and keep pointers only to the parts that change. Clicks on the pills and the
 * refresh button go to model_, whose changed signal leads to refresh(), where the name, badge,
 * pills and preview are read back from the model. All cards must therefore be built before
 * refresh() is first called.
 */
#include "EllowmarchHub/StyleStudio/CustomModesStudioView.h"

#include "EllowmarchHub/Components/StylePresetNames.h"
#include "EllowmarchHub/Kit/CardFrame.h"
#include "EllowmarchHub/Kit/ScrollColumn.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/StyleStudio/ModeCard.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "EllowmarchHub/Theme/SystemColor.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using Role = EllowmarchTheme::Role;
namespace Modes = EllowmarchL10n::Modes;

namespace {

// Returns a complete look for either state, because setLook() receives the whole look when a pill
// is restyled. The padding is the same in both states; only weight and colours differ.
SymbolButton::Look pillLook(bool selected)
{
    SymbolButton::Look look;
    look.font = HubFont::system(11, selected ? QFont::Bold : QFont::Medium);
    look.horizontalPadding = 10;
    look.verticalPadding = 5;
    look.radius = 6;
    look.foreground = ThemeColor::of(selected ? Role::primaryAccent : Role::textSecondary);
    look.background = selected ? ThemeColor::of(Role::primaryAccent, 0.14) : ThemeColor::of(Role::surfaceSubtle);
    return look;
}

// Code previews use a monospaced face, and any other mode gets the standard one. That includes the
// empty mode, which makePreviewCard() passes before a selection has been read.
QFont previewFont(const QString& mode)
{
    return HubFont::system(12.5, QFont::Normal,
                           mode == CustomModesStudioViewModel::codeTechnical ? HubFont::Design::monospaced
                                                                             : HubFont::Design::standard);
}

} // namespace

CustomModesStudioView::CustomModesStudioView(QWidget* parent) : QWidget(parent)
{
    QVBoxLayout* column = ScrollColumn::fill(*this, {28, 28, 28, 28}, 20);
    column->addWidget(makeHeader());
    column->addWidget(makeFocusedAppCard());
    column->addWidget(makeModeCards());
    column->addWidget(makePreviewCard());
    column->addStretch();
    // Connected before the first refresh(), which then fills the labels that were created empty.
    // Without that call they would stay blank until the model's first change.
    connect(&model_, &CustomModesStudioViewModel::changed, this, &CustomModesStudioView::refresh);
    refresh();
}

QWidget* CustomModesStudioView::makeHeader()
{
    auto* header = new QWidget(this);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // title2() returns its font by value into this copy, so making it bold affects this heading
    // alone.
    QFont title = HubFont::title2();
    title.setBold(true);
    column->addWidget(
        new TextLabel(EllowmarchL10n::tr("Style Studio & App Intelligence", "Stil-Studio & App-Intelligenz"), title,
                      ThemeColor::of(Role::textPrimary), header));
    auto* caption = new TextLabel(
        EllowmarchL10n::tr("Ellowmarch analyzes your active target window and automatically adjusts punctuation, "
                           "tone, and formatting.",
                           "Ellowmarch erkennt die aktive Zielanwendung und passt Interpunktion, Höflichkeit und "
                           "Formatierung vollautomatisch an."),
        HubFont::subheadline(), ThemeColor::of(Role::textSecondary), header);
    caption->setWordWrap(true);
    column->addWidget(caption);
    return header;
}

// Creates appName_ and presetBadge_ without text; refresh() supplies both from the model.
QWidget* CustomModesStudioView::makeFocusedAppCard()
{
    auto* card = new CardFrame({.borderWidth = 0.75, .radius = 10}, this);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);

    const ThemeColor green = ThemeColor::of(SystemColor::green);
    // A borderless frame of 8 by 8 pixels with a corner radius of 4, half its side, is drawn as a
    // round dot. Size and radius have to change together to keep it round.
    auto* dot = new CardFrame({green, green, 0, 4}, card);
    dot->setFixedSize(8, 8);
    row->addWidget(dot);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        new TextLabel(EllowmarchL10n::tr("Currently Focused Application:", "Aktuell fokussierte Zielanwendung:"),
                      HubFont::system(11, QFont::Medium), ThemeColor::of(Role::textSecondary), card));
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    appName_ = new TextLabel({}, HubFont::system(13, QFont::Bold), ThemeColor::of(Role::textPrimary), card);
    line->addWidget(appName_);
    line->addWidget(new SymbolLabel("arrow.right", 10, ThemeColor::of(Role::textSecondary, 0.5), card));
    const ThemeColor tint = ThemeColor::of(Role::primaryAccent, 0.12);
    auto* badge = new CardFrame({tint, tint, 0, 5}, card);
    // The fixed policy holds the tinted frame to the size of its text, so it does not widen with
    // the row and hugs a short preset name as closely as a long one.
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(6, 2, 6, 2);
    presetBadge_ = new TextLabel({}, HubFont::system(11, QFont::DemiBold), ThemeColor::of(Role::primaryAccent), badge);
    badgeLayout->addWidget(presetBadge_);
    line->addWidget(badge);
    line->addStretch();
    texts->addLayout(line);
    // The texts take all spare width, which keeps the refresh button at the right edge.
    row->addLayout(texts, 1);

    SymbolButton::Look look;
    look.symbol = QStringLiteral("arrow.clockwise");
    look.symbolSize = 11;
    look.horizontalPadding = 6;
    look.verticalPadding = 6;
    look.radius = 6;
    look.foreground = ThemeColor::of(Role::textSecondary);
    look.background = ThemeColor::of(Role::surfaceSubtle);
    refreshButton_ = new SymbolButton({}, look, card);
    refreshButton_->setToolTip(EllowmarchL10n::tr("Refresh active app detection", "Aktive App aktualisieren"));
    // The click only asks the model to detect again. The labels follow when the model emits
    // changed, not as a direct result of the click.
    connect(refreshButton_, &SymbolButton::clicked, &model_, &CustomModesStudioViewModel::refreshActiveApp);
    row->addWidget(refreshButton_);
    return card;
}

// These cards are purely descriptive: no pointer to them is kept and refresh() leaves them alone.
// The application names are display text, so editing a list here does not change which preset the
// model detects for an application.
QWidget* CustomModesStudioView::makeModeCards()
{
    auto* cards = new QWidget(this);
    auto* column = new QVBoxLayout(cards);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new ModeCard("message.fill", Modes::casualChat(),
                                   "Slack, WhatsApp, Signal, Telegram, Discord, Teams, Messages",
                                   EllowmarchL10n::tr("Friendly, fluent, short sentences and a natural sentence "
                                                      "structure.",
                                                      "Freundlich, flüssig, kurze Sätze und natürliche Satzstruktur."),
                                   cards));
    column->addWidget(new ModeCard("briefcase.fill", Modes::formalBusiness(),
                                   "Mail, Outlook, Spark, Thunderbird, Pages, Word, Docs",
                                   EllowmarchL10n::tr("Professional, businesslike, flawless punctuation, structured "
                                                      "paragraphs.",
                                                      "Professionell, geschäftsmäßig, fehlerfreie Interpunktion, "
                                                      "strukturierte Absätze."),
                                   cards));
    column->addWidget(new ModeCard("chevron.left.forwardslash.chevron.right", Modes::codeTerminal(),
                                   "Ghostty, Terminal, iTerm, Warp, Xcode, VS Code, Cursor, Zed",
                                   EllowmarchL10n::tr("Keeps shell commands, file paths, variables and CamelCase "
                                                      "unchanged.",
                                                      "Unveränderte Beibehaltung von Shell-Befehlen, Dateipfaden, "
                                                      "Variablen und CamelCase."),
                                   cards));
    column->addWidget(new ModeCard("note.text", Modes::structuredNotes(),
                                   "Notes, Obsidian, Notion, Bear, Craft, Linear, Jira",
                                   EllowmarchL10n::tr("Structured paragraphs, lists, bullet points and clean Markdown "
                                                      "formatting.",
                                                      "Strukturierte Absätze, Listen, Bulletpoints und saubere "
                                                      "Markdown-Formatierung."),
                                   cards));
    // This mode depends on selected text instead of an application, so its second line names a
    // situation and it has no pill in the preview card.
    column->addWidget(new ModeCard(
        "wand.and.stars", Modes::voiceCommand(),
        EllowmarchL10n::tr("System-wide on selected text", "Systemweit bei markiertem Text"),
        EllowmarchL10n::tr("Select text, hold your dictation key and say what should happen, for example “make this "
                           "more formal” or “translate this into French”. The result replaces the selection.",
                           "Text markieren, Diktier-Taste halten und sagen, was passieren soll, zum Beispiel „mach "
                           "das förmlicher“ oder „übersetze das ins Französische“. Das Ergebnis ersetzt die "
                           "Markierung."),
        cards));
    return cards;
}

// Builds the pills and the output box, filling pills_ and pillModes_ side by side. It must run
// once only, as both lists are appended to and never cleared.
QWidget* CustomModesStudioView::makePreviewCard()
{
    auto* card = new CardFrame({.borderWidth = 0.75, .radius = 12}, this);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    column->addWidget(new TextLabel(EllowmarchL10n::tr("Interactive Style Preview", "Interaktive Stil-Vorschau"),
                                    HubFont::headline(), ThemeColor::of(Role::textPrimary), card));

    auto* pills = new QHBoxLayout;
    pills->setSpacing(8);
    // Each pair joins the mode identifier the model understands with the label on the pill. The
    // last label comes from notesMarkdown(), whereas the card above uses structuredNotes() for its
    // title.
    const std::pair<QString, QString> entries[] = {
        {CustomModesStudioViewModel::casualChat, Modes::casualChat()},
        {CustomModesStudioViewModel::formalBusiness, Modes::formalBusiness()},
        {CustomModesStudioViewModel::codeTechnical, Modes::codeTerminal()},
        {CustomModesStudioViewModel::structuredNotes, Modes::notesMarkdown()},
    };
    for (const auto& [mode, label] : entries) {
        auto* pill = new SymbolButton(label, pillLook(false), card);
        // The init capture copies the string: entries is local to this function, and a structured
        // binding cannot be captured by name in C++17.
        connect(pill, &SymbolButton::clicked, this, [this, mode = mode] { model_.setSelectedPreviewMode(mode); });
        pills->addWidget(pill);
        // The two lists share an index, so pills_[i] always selects pillModes_[i]. Adding to one
        // without the other would break the highlighting in refresh().
        pills_.push_back(pill);
        pillModes_.push_back(mode);
    }
    pills->addStretch();
    column->addLayout(pills);

    auto* output = new QVBoxLayout;
    output->setSpacing(6);
    output->addWidget(new TextLabel(EllowmarchL10n::tr("Output Preview:", "Ausgabe-Vorschau:"),
                                    HubFont::system(11, QFont::Medium), ThemeColor::of(Role::textSecondary), card));
    const ThemeColor subtle = ThemeColor::of(Role::surfaceSubtle);
    auto* box = new CardFrame({subtle, subtle, 0, 8}, card);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 12, 12, 12);
    // Text and font are placeholders until refresh() sets both for the selected mode.
    preview_ = new TextLabel({}, previewFont({}), ThemeColor::of(Role::textPrimary), box);
    preview_->setWordWrap(true);
    preview_->setExtraLineSpacing(3);
    boxLayout->addWidget(preview_);
    output->addWidget(box);
    column->addLayout(output);
    return card;
}

// Rereads everything on each change instead of tracking what changed, so it can be called at any
// time after construction.
void CustomModesStudioView::refresh()
{
    appName_->setText(model_.frontmostAppName());
    presetBadge_->setText(StylePresetNames::modeLabel(model_.detectedPreset()));
    const QString selected = model_.selectedPreviewMode();
    // The pill whose mode equals the selection is highlighted and the others are reset in the same
    // pass, so no earlier highlight lingers. A selection that matches no pill leaves them all
    // plain.
    for (size_t index = 0; index < pills_.size(); ++index)
        pills_[index]->setLook(pillLook(pillModes_[index] == selected));
    // The font depends on the mode too, so it is updated together with the text; otherwise a code
    // sample could appear in the proportional face of the mode shown before.
    preview_->setFont(previewFont(selected));
    preview_->setText(model_.previewText(selected));
}
