/*
 * Supplies the two texts of the error: one in English or German for the interface, and a fixed
 * English one for code that catches std::exception.
 */
#include "LocalInference/WhisperEngineError.h"

#include "SystemIntegration/EllowmarchL10n.h"

QString WhisperEngineError::errorDescription() const
{
    return EllowmarchL10n::tr(QStringLiteral("The speech model is still loading. Please wait a moment."),
                              QStringLiteral("Das Sprachmodell wird noch geladen. Bitte einen kurzen Moment warten."));
}

const char* WhisperEngineError::what() const noexcept
{
    return "The speech model is still loading.";
}
