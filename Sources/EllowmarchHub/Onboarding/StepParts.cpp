/*
 * Supplies the building blocks the wizard's steps share: fonts, wrapping texts, headers, circles,
 * framed boxes and layout helpers. The widgets are returned without a parent, so the caller has to
 * put them into a layout or give them one. Nothing is kept between calls; later changes go through
 * the returned pointers.
 */
#include "EllowmarchHub/Onboarding/StepParts.h"

#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Theme/HubFont.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using Role = EllowmarchTheme::Role;

namespace StepParts {

// Tracking is extra space in pixels after each character, and a negative value such as -0.5 draws
// large titles together. Zero leaves the font's spacing untouched.
QFont font(double pixelSize, QFont::Weight weight, double tracking)
{
    QFont font = HubFont::system(pixelSize, weight);
    if (tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

TextLabel* wrappingText(const QString& text, const QFont& font, ThemeColor colour, Qt::Alignment alignment,
                        double lineSpacing)
{
    auto* label = new TextLabel(text, font, colour);
    label->setWordWrap(true);
    label->setExtraLineSpacing(lineSpacing);
    label->setAlignment(alignment);
    return label;
}

QWidget* centredHeader(const QString& title, const QString& subtitle)
{
    auto* header = new QWidget;
    auto* column = new QVBoxLayout(header);
    tighten(*column, 8);
    column->addWidget(new TextLabel(title, font(30, QFont::Bold, -0.5), ThemeColor::of(Role::textPrimary)), 0,
                      Qt::AlignHCenter);
    column->addWidget(wrappingText(subtitle, font(14), ThemeColor::of(Role::textSecondary), Qt::AlignHCenter));
    return header;
}

// A square frame whose radius is half its side. The side is rounded to whole pixels but the radius
// is not: 38 gives side 38 and radius 19, while 7.5 gives side 8 and radius 3.75.
CardFrame* circle(double diameter, ThemeColor fill)
{
    auto* dot = new CardFrame({.fill = fill, .border = {}, .borderWidth = 0, .radius = diameter / 2});
    const int side = qRound(diameter);
    dot->setFixedSize(side, side);
    return dot;
}

CardFrame* circleAround(QWidget* content, double diameter, ThemeColor fill)
{
    CardFrame* badge = circle(diameter, fill);
    // Installing the layout on the badge makes it the parent of the content, which is then deleted
    // along with it.
    auto* layout = new QVBoxLayout(badge);
    tighten(*layout, 0);
    layout->addWidget(content, 0, Qt::AlignCenter);
    return badge;
}

QVBoxLayout* stepColumn(QWidget& step, int spacing)
{
    auto* column = new QVBoxLayout(&step);
    column->setContentsMargins(48, 0, 48, 0);
    column->setSpacing(spacing);
    // Only the upper stretch is added here. To centre the content vertically, the caller adds one
    // of equal weight after its last widget; without it the content sits at the bottom.
    column->addStretch(1);
    return column;
}

// The frame becomes the content's parent and grows with it, the padding lying between the two.
CardFrame* surround(QWidget* content, CardFrame::Look look, QMargins padding)
{
    auto* frame = new CardFrame(look);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(padding);
    layout->addWidget(content);
    return frame;
}

CardFrame* tipBox(const QString& symbol, const QString& title, const QString& text, int width)
{
    auto* box = new CardFrame({.radius = 10});
    box->setFixedWidth(width);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    auto* icon = new SymbolLabel(symbol, 16, ThemeColor::of(Role::textPrimary));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    tighten(*texts, 2);
    texts->addWidget(new TextLabel(title, font(12, QFont::Bold), ThemeColor::of(Role::textPrimary)));
    texts->addWidget(wrappingText(text, font(12), ThemeColor::of(Role::textSecondary), Qt::AlignLeft));
    // The texts take all the width the symbol leaves, so they wrap inside the fixed box and longer
    // text makes it taller, not wider.
    row->addLayout(texts, 1);
    return box;
}

// Equal stretches on both sides share the spare width: with 200 pixels left over, 100 go to each
// side.
void addCentred(QBoxLayout& column, QWidget* widget)
{
    auto* row = new QHBoxLayout;
    tighten(*row, 0);
    row->addStretch(1);
    row->addWidget(widget);
    row->addStretch(1);
    column.addLayout(row);
}

void tighten(QBoxLayout& layout, int spacing)
{
    // Replaces the margins and spacing the platform's style would otherwise supply, so that
    // distances are the same on every desktop.
    layout.setContentsMargins(0, 0, 0, 0);
    layout.setSpacing(spacing);
}

} // namespace StepParts
