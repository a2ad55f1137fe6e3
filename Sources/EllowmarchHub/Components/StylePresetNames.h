#pragma once

#include <QString>

// The names the user sees for the style presets, which travel through the program as
// identifiers ("casual_chat", "formal_email", "code_technical", "structured_notes",
// "standard").
namespace StylePresetNames {

// In the interface language; an identifier other than the four known ones, exactly as they
// are spelt, is the standard dictation.
QString modeLabel(const QString& presetIdentifier);

} // namespace StylePresetNames
