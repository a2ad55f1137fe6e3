/*
 * Draws one dictation as a card: a header with app, word count and time, the text, the raw text
 * where it differs, and the action buttons. The item is fixed for the life of the card; only the
 * copy button changes later. Clicks are handed to the shared HistoryViewModel, and the copy button
 * follows the model's copiedId rather than its own click, so the cards agree on which one was
 * copied.
 */
#include "EllowmarchHub/History/HistoryRowCard.h"

#include "EllowmarchHub/History/HistoryViewModel.h"
#include "EllowmarchHub/Kit/RowDeleteLook.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "EllowmarchHub/Theme/SystemColor.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

using Role = EllowmarchTheme::Role;

namespace {

CardFrame::Look cardLook()
{
    CardFrame::Look look;
    look.radius = 10;
    look.borderWidth = 0.75;
    return look;
}

// A small rounded badge without an outline, holding a row.
CardFrame* badge(ThemeColor fill, QMargins padding, int spacing, QWidget* parent)
{
    // Fill and border take the same colour and the border width is 0. The row is the frame's own
    // layout, so callers add their content through layout().
    auto* frame = new CardFrame({fill, fill, 0, 6}, parent);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(padding);
    row->setSpacing(spacing);
    frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return frame;
}

// Returns a complete look for either state, because setLook is given a whole one. Only the symbol
// and the foreground differ, so the padding and font stay the same when the state flips.
SymbolButton::Look copyLook(bool copied)
{
    SymbolButton::Look look;
    look.symbol = copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
    look.symbolSize = 10;
    look.font = HubFont::system(11, QFont::Medium);
    look.spacing = 4;
    look.horizontalPadding = 9;
    look.verticalPadding = 4;
    look.radius = 6;
    look.foreground = copied ? ThemeColor::of(SystemColor::green) : ThemeColor::of(Role::textPrimary);
    look.background = ThemeColor::of(Role::surfaceSubtle);
    return look;
}

QString copyTitle(bool copied)
{
    return copied ? EllowmarchL10n::tr("Copied!", "Kopiert!") : EllowmarchL10n::tr("Copy", "Kopieren");
}

} // namespace

// The parameter is moved from in the initialiser list, so everything below reads item_. The model
// is not owned by the card.
HistoryRowCard::HistoryRowCard(HistoryItem item, HistoryViewModel& model, QWidget* parent)
    : CardFrame(cardLook(), parent), item_(std::move(item)), model_(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    column->addWidget(makeHeader());

    text_ = new QLabel(item_.text, this);
    text_->setWordWrap(true);
    // By default a QLabel guesses the format, and a dictation containing something like tags would
    // be drawn as rich text.
    text_->setTextFormat(Qt::PlainText);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setFont(HubFont::system(13.5));
    text_->setForegroundRole(QPalette::WindowText);
    column->addWidget(text_);

    // The raw line appears only when it would tell the reader something new. makeActions uses the
    // same condition for its Raw Text button; keep the two alike.
    if (item_.text != item_.rawText) {
        QFont serif = HubFont::system(11.5);
        serif.setFamilies({QStringLiteral("serif")});
        // Guides the font matching towards a serif face where no family of that generic name is
        // found.
        serif.setStyleHint(QFont::Serif);
        serif.setItalic(true);
        originalLine_ =
            new TextLabel(originalText(item_.rawText), serif, ThemeColor::of(Role::textSecondary, 0.75), this);
        originalLine_->setWordWrap(true);
        column->addWidget(originalLine_);
    }
    column->addWidget(makeActions());
    // Connected after makeActions, because showCopied uses the copy button without a null check.
    connect(&model_, &HistoryViewModel::copiedIdChanged, this, &HistoryRowCard::showCopied);
}

QWidget* HistoryRowCard::makeHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    CardFrame* app = badge(ThemeColor::of(Role::subtleBadgeBackground), {7, 3, 7, 3}, 4, header);
    app->layout()->addWidget(new SymbolLabel("app.fill", 7, ThemeColor::of(Role::textPrimary), app));
    app->layout()->addWidget(
        new TextLabel(item_.appName, HubFont::system(11, QFont::DemiBold), ThemeColor::of(Role::textPrimary), app));
    row->addWidget(app);

    if (item_.isCommandMode) {
        const ThemeColor accent = ThemeColor::of(Role::primaryAccent);
        CardFrame* command = badge(ThemeColor::of(Role::primaryAccent, 0.12), {6, 3, 6, 2}, 3, header);
        command->layout()->addWidget(new SymbolLabel("sparkles", 8, accent, command));
        command->layout()->addWidget(new TextLabel("Command", HubFont::system(10, QFont::Bold), accent, command));
        row->addWidget(command);
        commandBadge_ = command;
    }

    wordCount_ =
        new TextLabel(wordCountText(item_.wordCount), HubFont::system(11), ThemeColor::of(Role::textSecondary), header);
    row->addWidget(wordCount_);
    // Takes the spare width, which pushes the time to the right edge.
    row->addStretch();
    time_ = new TextLabel(timeText(item_.timestamp), HubFont::system(11, QFont::Normal, HubFont::Design::monospaced),
                          ThemeColor::of(Role::textSecondary, 0.7), header);
    row->addWidget(time_);
    return header;
}

QWidget* HistoryRowCard::makeActions()
{
    auto* actions = new QWidget(this);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    // The state is asked of the model and not assumed to be false: the list remakes its cards on a
    // search, and the item may still be the copied one then.
    const bool copied = model_.copiedId() == item_.id;
    copyButton_ = new SymbolButton(copyTitle(copied), copyLook(copied), actions);
    // The button does not change here; it waits for copiedIdChanged.
    connect(copyButton_, &SymbolButton::clicked, this, [this] { model_.copy(item_); });
    row->addWidget(copyButton_);

    if (item_.text != item_.rawText) {
        SymbolButton::Look look;
        look.font = HubFont::system(11, QFont::Medium);
        look.horizontalPadding = 7;
        look.verticalPadding = 4;
        look.radius = 6;
        look.foreground = ThemeColor::of(Role::textSecondary);
        look.background = ThemeColor::of(Role::surfaceSubtle, 0.6);
        rawTextButton_ = new SymbolButton(EllowmarchL10n::tr("Raw Text", "Rohtext"), look, actions);
        connect(rawTextButton_, &SymbolButton::clicked, this, [this] { model_.copyRawText(item_); });
        row->addWidget(rawTextButton_);
    }
    row->addStretch();

    deleteButton_ = new SymbolButton({}, RowDeleteLook::make(), actions);
    deleteButton_->setToolTip(EllowmarchL10n::tr("Delete this dictation", "Dieses Diktat löschen"));
    // The list may drop this card in answer to the deletion, so nothing in this handler should use
    // the card after the call.
    connect(deleteButton_, &SymbolButton::clicked, this, [this] { model_.deleteItem(item_); });
    row->addWidget(deleteButton_);
    return actions;
}

// Each card hears of each change and compares with its own id. When the copied id moves from one
// item to another, the first card returns to "Copy" and the second turns to "Copied!". Title and
// look are set together, or the check mark could stand beside the wrong word.
void HistoryRowCard::showCopied()
{
    const bool copied = model_.copiedId() == item_.id;
    copyButton_->setText(copyTitle(copied));
    copyButton_->setLook(copyLook(copied));
}

QString HistoryRowCard::wordCountText() const
{
    return wordCount_->text();
}

QString HistoryRowCard::timeText() const
{
    return time_->text();
}

QString HistoryRowCard::wordCountText(qint64 count)
{
    return EllowmarchL10n::tr(QStringLiteral("·  %1 words"), QStringLiteral("·  %1 Wörter")).arg(count);
}

QString HistoryRowCard::timeText(const QDateTime& timestamp)
{
    // Converted to local time before the date is dropped: 13:05 UTC in a zone one hour ahead reads
    // 14:05 with a German locale and 2:05 PM with a US one.
    return QLocale().toString(timestamp.toLocalTime().time(), QLocale::ShortFormat);
}

QString HistoryRowCard::originalText(const QString& rawText)
{
    // The raw text is put in by a single arg call and is not searched again, so a dictation that
    // itself contains "%1" appears unchanged.
    return EllowmarchL10n::tr(QStringLiteral("Original: “%1”"), QStringLiteral("Original: „%1“")).arg(rawText);
}
