/*
 * Builds the editor with its header and footer once, then lets the show methods copy the
 * controller's state into the widgets. Typing goes from the editor to setMarkdownText, whose
 * signal runs showText in every view, the one typed in included, and then to saveContent. The loop
 * ends in showText, which leaves an editor with the same text alone and blocks its signals while
 * replacing a different one. The header and footer must be made before the show methods run, since
 * they create the widgets these write to.
 */
#include "EllowmarchHub/Scratchpad/ScratchpadView.h"

#include "Base/Text.h"
#include "EllowmarchHub/Components/KeycapBadge.h"
#include "EllowmarchHub/Kit/CardFrame.h"
#include "EllowmarchHub/Kit/Divider.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Scratchpad/ScratchpadController.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "Platform/Alerts.h"
#include "Platform/UrlEvents.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QHBoxLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace L10n = EllowmarchL10n;
using Role = EllowmarchTheme::Role;

namespace {

constexpr double editorFontSize = 13.5;
// Pixels added between lines, as LineDistanceHeight takes them; not a percentage and not a full
// line height.
constexpr double extraLineSpacing = 4;

// The measures the header's buttons share. The caller picks the symbol, side padding and colours,
// and can still change the returned copy, as the clear button does.
SymbolButton::Look buttonLook(const QString& symbol, double horizontalPadding, ThemeColor foreground,
                              ThemeColor background)
{
    SymbolButton::Look look;
    look.symbol = symbol;
    look.symbolSize = 10;
    look.font = HubFont::system(11, QFont::Medium);
    look.horizontalPadding = horizontalPadding;
    look.verticalPadding = 4;
    look.radius = 6;
    look.foreground = foreground;
    look.background = background;
    return look;
}

// Without border or rounded corners the strip runs flush to the view's edges and the dividers.
CardFrame* bar()
{
    return new CardFrame({.fill = ThemeColor::of(Role::cardBackground), .borderWidth = 0, .radius = 0});
}

// Every line of the text gets the extra spacing below it; new lines inherit it from the one
// they are split from.
void spaceLines(QTextEdit& editor)
{
    // Only the line height is set in this format, and merging touches only the properties that are
    // set, so other block properties stay as they are.
    QTextBlockFormat format;
    format.setLineHeight(extraLineSpacing, QTextBlockFormat::LineDistanceHeight);
    // A cursor of its own on the document, so selecting everything does not disturb the user's
    // cursor or selection.
    QTextCursor cursor(editor.document());
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(format);
}

} // namespace

ScratchpadView::ScratchpadView(ScratchpadController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), editor_(new QTextEdit)
{
    setMinimumSize(500, 380);
    // Pasted text loses its formatting on entry. Only toPlainText() is stored, so formatting could
    // not outlast the view anyway.
    editor_->setAcceptRichText(false);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setFont(HubFont::system(editorFontSize));
    editor_->setPlaceholderText(L10n::tr(
        QStringLiteral("Type here or hold your dictation key in any app to dictate thoughts into this scratchpad..."),
        QString::fromUtf8("Halte hier längere Gedanken fest. Halte jederzeit deine Diktier-Taste gedrückt, um direkt "
                          "hinein zu sprechen...")));
    // The canvas behind the editor shows through it.
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setAutoFillBackground(false);

    auto* editorArea = new CardFrame({.fill = ThemeColor::of(Role::canvasBackground), .borderWidth = 0, .radius = 0});
    auto* editorLayout = new QVBoxLayout(editorArea);
    editorLayout->setContentsMargins(12, 10, 12, 10);
    editorLayout->addWidget(editor_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(new Divider(0.3));
    // The stretch of 1 gives the editor all spare height; the bars and dividers keep their own.
    layout->addWidget(editorArea, 1);
    layout->addWidget(new Divider(0.3));
    layout->addWidget(makeFooter());

    // The controller's signals tell only of later changes, so the present state is filled in by
    // hand once.
    showText();
    showCopyMark();
    showShortcut();
    // The order matters: saveContent stores the controller's text, so the edit must reach the
    // controller first. Inside the first call the signal has already refreshed the counts and the
    // other views.
    connect(editor_, &QTextEdit::textChanged, this, [this] {
        controller_.setMarkdownText(editor_->toPlainText());
        controller_.saveContent();
    });
    connect(&controller_, &ScratchpadController::markdownTextChanged, this, &ScratchpadView::showText);
    connect(&controller_, &ScratchpadController::isCopiedChanged, this, &ScratchpadView::showCopyMark);
    connect(&controller_, &ScratchpadController::currentShortcutChanged, this, &ScratchpadView::showShortcut);
    // Paired with viewDisappeared in the destructor; between the two calls this view keeps the
    // dictation subscription alive.
    controller_.viewAppeared();
}

ScratchpadView::~ScratchpadView()
{
    controller_.viewDisappeared();
}

// Runs at every show, not just the first, so coming back to the view gives the editor the keyboard
// again.
void ScratchpadView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The editor, not the first of the buttons, has the keyboard when the view appears.
    editor_->setFocus();
}

QWidget* ScratchpadView::makeHeader()
{
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(new SymbolLabel(QStringLiteral("note.text"), 13, ThemeColor::of(Role::primaryAccent)));
    title->addWidget(new TextLabel(QStringLiteral("Scratchpad"),
                                   HubFont::system(13, QFont::Bold, HubFont::Design::rounded),
                                   ThemeColor::of(Role::textPrimary)));

    auto* dictate = new SymbolButton(L10n::tr(QStringLiteral("Dictate"), QStringLiteral("Diktieren")),
                                     buttonLook(QStringLiteral("mic.fill"), 8, ThemeColor::of(Role::primaryAccent),
                                                ThemeColor::of(Role::primaryAccent, 0.12)));
    dictate->setToolTip(
        L10n::tr(QStringLiteral("Start/stop speech recording"), QStringLiteral("Sprachaufnahme starten/stoppen")));
    // The click only posts the program's own toggle URL. The view does not know whether a
    // recording is running, and the caption stays the same either way.
    connect(dictate, &QAbstractButton::clicked, this,
            [] { UrlEvents::shared().post(QStringLiteral("ellowmarch://toggle")); });

    auto* exportButton =
        new SymbolButton(L10n::tr(QStringLiteral("Export"), QStringLiteral("Exportieren")),
                         buttonLook(QStringLiteral("square.and.arrow.up"), 8, ThemeColor::of(Role::textPrimary),
                                    ThemeColor::of(Role::surfaceSubtle)));
    exportButton->setToolTip(L10n::tr(QStringLiteral("Export as Markdown or Text file"),
                                      QStringLiteral("Als Markdown- oder Textdatei speichern")));
    connect(exportButton, &QAbstractButton::clicked, this, [this] { controller_.exportMarkdown(); });

    // Left blank here: showCopyMark sets the caption and the look when the constructor calls it.
    copyButton_ = new SymbolButton({}, {});
    connect(copyButton_, &QAbstractButton::clicked, this, [this] { controller_.copyToClipboard(); });

    // This button has a symbol and no caption, so it gets the same padding of 5 on all sides and a
    // symbol one size larger than the others.
    SymbolButton::Look clearLook = buttonLook(QStringLiteral("trash"), 5, ThemeColor::of(Role::textSecondary),
                                              ThemeColor::of(Role::surfaceSubtle));
    clearLook.symbolSize = 11;
    clearLook.verticalPadding = 5;
    auto* clear = new SymbolButton({}, clearLook);
    clear->setToolTip(L10n::tr(QStringLiteral("Clear scratchpad"), QStringLiteral("Notizblock leeren")));
    connect(clear, &QAbstractButton::clicked, this, &ScratchpadView::confirmClear);

    CardFrame* header = bar();
    // The widgets above were made without a parent; adding them to this row hands them to the
    // header, which then deletes them.
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    row->addLayout(title);
    row->addStretch();
    row->addWidget(dictate);
    row->addWidget(exportButton);
    row->addWidget(copyButton_);
    row->addWidget(clear);
    return header;
}

QWidget* ScratchpadView::makeFooter()
{
    // With a monospaced font the counts keep their width while digits change, and move only when a
    // digit is added or lost.
    const QFont countFont = HubFont::system(11, QFont::Medium, HubFont::Design::monospaced);
    words_ = new TextLabel({}, countFont, ThemeColor::of(Role::textSecondary));
    characters_ = new TextLabel({}, countFont, ThemeColor::of(Role::textSecondary));
    auto* counts = new QHBoxLayout;
    counts->setSpacing(8);
    counts->addWidget(words_);
    counts->addWidget(new TextLabel(QString::fromUtf8("·"), HubFont::body(), ThemeColor::of(Role::textSecondary, 0.4)));
    counts->addWidget(characters_);

    // One widget around the badge and its caption, so showShortcut can hide both with a single
    // call.
    shortcut_ = new QWidget;
    shortcutBadge_ = new KeycapBadge({}, 10);
    auto* shortcutRow = new QHBoxLayout(shortcut_);
    shortcutRow->setContentsMargins(0, 0, 0, 0);
    shortcutRow->setSpacing(4);
    shortcutRow->addWidget(shortcutBadge_);
    shortcutRow->addWidget(new TextLabel(L10n::tr(QStringLiteral("Global Hotkey"), QStringLiteral("Globaler Hotkey")),
                                         HubFont::system(10.5), ThemeColor::of(Role::textSecondary)));

    CardFrame* footer = bar();
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(14, 6, 14, 6);
    row->addLayout(counts);
    row->addStretch();
    row->addWidget(shortcut_);
    return footer;
}

void ScratchpadView::showText()
{
    // After an edit in this view the two texts are already equal. Replacing the text regardless
    // would send the cursor to the start and clear the undo history at every keystroke.
    if (editor_->toPlainText() != controller_.markdownText()) {
        // Text from the controller is not an edit: nothing is stored again.
        const QSignalBlocker blocker(editor_);
        editor_->setPlainText(controller_.markdownText());
        // setPlainText builds new blocks without the spacing, so it is applied again. It must stay
        // under the blocker, because a format change also makes the editor emit textChanged.
        spaceLines(*editor_);
    }
    // Outside the condition, because an edit made in this view changes the counts too.
    showCounts();
}

void ScratchpadView::showCounts()
{
    const QString text = controller_.markdownText();
    words_->setText(QString::number(Text::splitOnWhitespace(text).size()) + QLatin1Char(' ')
                    + L10n::tr(QStringLiteral("words"), QString::fromUtf8("Wörter")));
    characters_->setText(QString::number(Text::characterCount(text)) + QLatin1Char(' ')
                         + L10n::tr(QStringLiteral("characters"), QStringLiteral("Zeichen")));
}

void ScratchpadView::showCopyMark()
{
    // The mark is the controller's, so a copy made in one view shows on the button of every view,
    // and all of them go back together.
    const bool copied = controller_.isCopied();
    SymbolButton::Look look =
        buttonLook(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), 9,
                   copied ? ThemeColor::of(SystemColor::green) : ThemeColor::of(Role::actionButtonForeground),
                   ThemeColor::of(Role::actionButtonBackground));
    copyButton_->setText(copied ? L10n::tr(QStringLiteral("Copied!"), QStringLiteral("Kopiert!"))
                                : L10n::tr(QStringLiteral("Copy"), QStringLiteral("Kopieren")));
    copyButton_->setLook(look);
}

void ScratchpadView::showShortcut()
{
    const CustomShortcutModel& shortcut = controller_.currentShortcut();
    shortcutBadge_->setKeyText(shortcut.displayString);
    // The row must already sit in the footer, as it does after makeFooter: showing a widget
    // without a parent would open it as a window of its own.
    shortcut_->setVisible(shortcut.isEnabled);
}

void ScratchpadView::confirmClear()
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = L10n::tr(QStringLiteral("Clear Scratchpad?"), QStringLiteral("Notizblock wirklich leeren?"));
    alert.informativeText =
        L10n::tr(QStringLiteral("All notes in this scratchpad will be deleted."),
                 QString::fromUtf8("Alle Notizen in diesem Notizblock werden unwiderruflich gelöscht."));
    alert.buttons = {L10n::tr(QStringLiteral("Delete All"), QString::fromUtf8("Alles löschen")),
                     L10n::tr(QStringLiteral("Cancel"), QStringLiteral("Abbrechen"))};
    // Buttons are told apart by their position in the list above: 0 is "Delete All", and any other
    // result keeps the text. Reordering the list means changing this test.
    if (Alerts::shared().runModal(alert) != 0)
        return;
    controller_.setMarkdownText({});
    // Needed here although edits are stored by themselves: showText empties the editors with their
    // signals blocked, so no textChanged follows to store the empty text.
    controller_.saveContent();
}
