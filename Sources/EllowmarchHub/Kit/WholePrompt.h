#pragma once

class QLineEdit;

// Keeps a text field's prompt readable: the field is never laid out narrower than its whole
// prompt needs in its font, inside its frame and margins, so the prompt is not cut short with
// an ellipsis. Call it once the field has its font and prompt.
namespace WholePrompt {

void keep(QLineEdit& field);

} // namespace WholePrompt
