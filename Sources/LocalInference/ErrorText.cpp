#include "LocalInference/ErrorText.h"

#include "LocalInference/LLMUnavailableError.h"
#include "LocalInference/WhisperEngineError.h"
#include "SystemIntegration/EllowmarchL10n.h"

QString ErrorText::describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const WhisperEngineError& engineError) {
        return engineError.errorDescription();
    } catch (const LLMUnavailableError& unavailable) {
        return unavailable.errorDescription();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return EllowmarchL10n::tr(QStringLiteral("Unknown error"), QStringLiteral("Unbekannter Fehler"));
    }
}
