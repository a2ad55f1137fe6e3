/*
 * Puts a frameless text editor on a card that this widget paints itself, and lays a placeholder
 * label over it. Every change of the text passes through textChanged, which updates the
 * placeholder and outline and then reports the edit. A flag set by setText holds that report back,
 * so text coming from the program is not mistaken for typing.
 */
#include "EllowmarchHub/Onboarding/PracticeField.h"

#include "EllowmarchHub/Kit/RoundedRect.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Theme/EllowmarchTheme.h"
#include "EllowmarchHub/Theme/HubFont.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using Role = EllowmarchTheme::Role;

namespace {

constexpr double radius = 12;

} // namespace

PracticeField::PracticeField(QWidget* parent)
    : QWidget(parent),
      editor_(new QPlainTextEdit(this)),
      placeholder_(new TextLabel({}, HubFont::system(14), ThemeColor::of(Role::textSecondary, 0.6), this))
{
    setFixedSize(size);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setFont(HubFont::system(15));
    // Drops the document's own margin, leaving the layout's 16 pixels as the distance to the
    // card's edge.
    editor_->document()->setDocumentMargin(0);
    // The card behind shows through. A style sheet would do the same but take the editor off
    // the window's palette, and with it its text colour off the appearance.
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(editor_);
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The label is in no layout because it overlaps the editor. The editor begins at 16, 16, so
    // the label sits 6 pixels right of and 8 below its corner.
    placeholder_->move(22, 24);
    connect(editor_, &QPlainTextEdit::textChanged, this, &PracticeField::textChanged);
    // Sets the first state. This also emits textEdited, but nobody can be connected during
    // construction.
    textChanged();
}

QString PracticeField::text() const
{
    return editor_->toPlainText();
}

void PracticeField::setText(const QString& text)
{
    // Setting equal text again would throw away the undo history and move the cursor.
    if (text == editor_->toPlainText())
        return;
    // The editor emits textChanged while setPlainText is still running, so the flag has to be up
    // before the call and down only after it.
    settingText_ = true;
    editor_->setPlainText(text);
    // setPlainText leaves the cursor at the start; from the end, further typing continues the
    // text.
    editor_->moveCursor(QTextCursor::End);
    settingText_ = false;
}

void PracticeField::setPlaceholder(const QString& placeholder)
{
    placeholder_->setText(placeholder);
    // No layout sizes the label, so it has to be fitted to each new text by hand.
    placeholder_->resize(placeholder_->sizeHint());
}

QString PracticeField::placeholder() const
{
    return placeholder_->text();
}

bool PracticeField::showsPlaceholder() const
{
    // isHidden() reads the label's own flag; isVisible() would also be false while the window is
    // not shown.
    return !placeholder_->isHidden();
}

void PracticeField::textChanged()
{
    placeholder_->setVisible(editor_->document()->isEmpty());
    placeholder_->raise();
    // The outline depends on whether there is text, and a change in the editor alone does not
    // repaint this widget.
    update();
    if (!settingText_)
        emit textEdited(editor_->toPlainText());
}

void PracticeField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool empty = editor_->document()->isEmpty();
    const double lineWidth = empty ? 1 : 1.5;
    const QPainterPath shape = RoundedRect::path(QRectF(rect()), radius);
    painter.fillPath(shape, EllowmarchTheme::cardBackground());
    painter.strokePath(RoundedRect::insetOutline(QRectF(rect()), radius, lineWidth),
                       QPen(empty ? EllowmarchTheme::cardBorder() : EllowmarchTheme::textPrimary(), lineWidth));
}
