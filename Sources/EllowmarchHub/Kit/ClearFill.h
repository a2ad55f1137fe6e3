#pragma once

class QWidget;

// Takes away a text field's own fill so that the card beneath it shows through. Only the
// fill goes: the field's text keeps following the window's palette into the dark appearance.
namespace ClearFill {

void apply(QWidget& field);

} // namespace ClearFill
