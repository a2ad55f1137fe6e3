#include "EllowmarchHub/Kit/WholePrompt.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cmath>

namespace WholePrompt {
namespace {

// The line edit keeps this much room on either side of its text, inside its contents.
constexpr int editorMargin = 2;
constexpr int probeWidth = 1000;

// What the field's frame, its margins and the editor take of its width.
int overhead(const QLineEdit& field)
{
    QStyleOptionFrame option;
    option.initFrom(&field);
    option.rect = QRect(0, 0, probeWidth, field.sizeHint().height());
    option.lineWidth = field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field) : 0;
    const int contents = field.style()->subElementRect(QStyle::SE_LineEditContents, &option, &field).width();
    const QMargins margins = field.textMargins();
    return probeWidth - contents + margins.left() + margins.right() + 2 * editorMargin;
}

} // namespace

void keep(QLineEdit& field)
{
    // Rounded up: the field elides a prompt that is a fraction of a pixel wider than its room.
    const int prompt =
        static_cast<int>(std::ceil(QFontMetricsF(field.font()).horizontalAdvance(field.placeholderText())));
    field.setMinimumWidth(std::max(field.minimumWidth(), overhead(field) + prompt));
}

} // namespace WholePrompt
