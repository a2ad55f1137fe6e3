/*
 * Changes the Base role alone in a copy of the field's current palette, so its other colours stay
 * as they were.
 */
#include "EllowmarchHub/Kit/ClearFill.h"

#include <QPalette>
#include <QWidget>

namespace ClearFill {

void apply(QWidget& field)
{
    QPalette clear = field.palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    field.setPalette(clear);
}

} // namespace ClearFill
