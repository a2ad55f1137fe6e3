#pragma once

#include "EllowmarchHub/Kit/CardFrame.h"

#include <QFont>
#include <QMargins>
#include <QString>

class QBoxLayout;
class QVBoxLayout;
class QWidget;
class TextLabel;

// The pieces the wizard's steps are built from.
namespace StepParts {

// The system font at a size and weight, with letter tracking in pixels.
QFont font(double pixelSize, QFont::Weight weight = QFont::Normal, double tracking = 0);
// A text that wraps at the width it is given, with extra space between its lines.
TextLabel* wrappingText(const QString& text, const QFont& font, ThemeColor colour, Qt::Alignment alignment,
                        double lineSpacing = 0);
// A step's title (30 bold) above its subtitle (14), both centred, 8 apart.
QWidget* centredHeader(const QString& title, const QString& subtitle);
// A filled circle without an outline.
CardFrame* circle(double diameter, ThemeColor fill);
// A filled circle with `content` (a symbol) at its centre.
CardFrame* circleAround(QWidget* content, double diameter, ThemeColor fill);
// A step's column on the canvas, 48 from the sides, with a flexible space above; the step
// adds its content and then a flexible space below.
QVBoxLayout* stepColumn(QWidget& step, int spacing);
// A rounded surface around `content`, padded by `padding`.
CardFrame* surround(QWidget* content, CardFrame::Look look, QMargins padding);
// A note in a card: the symbol beside its title above its text, `width` wide.
CardFrame* tipBox(const QString& symbol, const QString& title, const QString& text, int width);
// Adds `widget` centred across the column. Unlike an alignment, this keeps the height a
// wrapping text needs at the widget's own width.
void addCentred(QBoxLayout& column, QWidget* widget);
// A layout without margins.
void tighten(QBoxLayout& layout, int spacing);

} // namespace StepParts
