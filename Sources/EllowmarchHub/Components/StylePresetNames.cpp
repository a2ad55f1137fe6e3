/*
 * Maps a preset's identifier to its label by comparing it with the known spellings in turn.
 */
#include "EllowmarchHub/Components/StylePresetNames.h"

#include "SystemIntegration/EllowmarchL10n.h"

namespace StylePresetNames {

QString modeLabel(const QString& presetIdentifier)
{
    namespace Modes = EllowmarchL10n::Modes;
    if (presetIdentifier == QLatin1String("casual_chat"))
        return Modes::casualChat();
    if (presetIdentifier == QLatin1String("formal_email"))
        return Modes::formalBusiness();
    if (presetIdentifier == QLatin1String("code_technical"))
        return Modes::codeTerminal();
    if (presetIdentifier == QLatin1String("structured_notes"))
        return Modes::structuredNotes();
    // Reached by "standard", an empty identifier and an unknown one alike; the caller cannot tell
    // them apart.
    return Modes::standardDictation();
}

} // namespace StylePresetNames
