/*
 * Gives the error two texts: a localised one built on each call, and a constant English one for
 * handlers that know only std::exception.
 */
#include "LocalInference/LLMUnavailableError.h"

#include "SystemIntegration/EllowmarchL10n.h"

QString LLMUnavailableError::errorDescription() const
{
    return EllowmarchL10n::tr(
        QStringLiteral("The operation couldn't be completed. (LLMUnavailableError error 0.)"),
        QStringLiteral("Der Vorgang konnte nicht abgeschlossen werden. (LLMUnavailableError Fehler 0.)"));
}

// A literal needs no allocation that could throw here, and its pointer outlives the exception.
const char* LLMUnavailableError::what() const noexcept
{
    return "The language model cannot run on this processor.";
}
