/*
 * Builds the exceptions for a file that gave no samples, through one factory per kind, and words
 * them in the interface language.
 */
#include "EllowmarchHub/Services/TranscriberError.h"

#include "SystemIntegration/EllowmarchL10n.h"

namespace FileTranscriberService {

// what_ is built from errorDescription(), which reads kind_ and message_, so both must stay
// declared before it in the class.
TranscriberError::TranscriberError(Kind kind, QString message)
    : kind_(kind), message_(std::move(message)), what_(errorDescription().toUtf8())
{
}

TranscriberError TranscriberError::decodingFailed(QString message)
{
    return {Kind::decodingFailed, std::move(message)};
}

TranscriberError TranscriberError::fileNotFound()
{
    return {Kind::fileNotFound, {}};
}

TranscriberError TranscriberError::emptyAudio()
{
    return {Kind::emptyAudio, {}};
}

QString TranscriberError::errorDescription() const
{
    switch (kind_) {
    case Kind::decodingFailed:
        return EllowmarchL10n::tr(QStringLiteral("Audio decoding failed: ") + message_,
                                  QStringLiteral("Audio-Dekodierung fehlgeschlagen: ") + message_);
    case Kind::fileNotFound:
        return EllowmarchL10n::tr(QStringLiteral("The selected file could not be found."),
                                  QStringLiteral("Die ausgewählte Datei konnte nicht gefunden werden."));
    case Kind::emptyAudio:
        return EllowmarchL10n::tr(QStringLiteral("The file does not contain a valid audio track."),
                                  QStringLiteral("Die Datei enthält keine gültigen Audiospuren."));
    }
    return {};
}

// Gives the text fixed at construction, which keeps its language when errorDescription() would
// already answer in another; the pointer lasts as long as this object is neither destroyed nor
// assigned to.
const char* TranscriberError::what() const noexcept
{
    return what_.constData();
}

} // namespace FileTranscriberService
