/*
 * Turns a media file into 16 kHz samples and a transcript into SRT subtitles. loadAudioSamples
 * checks the path, hands it to the shared MediaDecoder and rewords the decoder's errors as
 * TranscriberError, letting only a cancellation through unchanged. generateSRT does not depend on
 * it: it cuts the text into pieces and spreads them evenly over whatever duration the caller
 * passes, without looking at the audio.
 */
#include "EllowmarchHub/Services/FileTranscriberService.h"

#include "Base/Logger.h"
#include "Base/Text.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace FileTranscriberService {

namespace {

// A function-local static is built on the first call, and C++ makes that initialisation safe when
// several threads arrive at once.
const Logger& logger()
{
    static const Logger log(QStringLiteral("FileTranscriber"));
    return log;
}

// The decoder's own message is the system's text; the program's words go first where the
// decoder has none or its text would be a technical one in English.
TranscriberError transcriberError(const MediaDecodingError& error)
{
    using EllowmarchL10n::tr;
    const QString message = error.message();
    switch (error.kind()) {
    case MediaDecodingError::Kind::noAudio: return TranscriberError::emptyAudio();
    case MediaDecodingError::Kind::unsupported:
        return TranscriberError::decodingFailed(
            tr(QStringLiteral("the file is not an audio or video file that can be read"),
               QStringLiteral("die Datei ist keine lesbare Audio- oder Videodatei")));
    case MediaDecodingError::Kind::converterUnavailable:
        return TranscriberError::decodingFailed(tr(QStringLiteral("the audio converter could not be set up"),
                                                   QStringLiteral("der Audio-Konverter ließ sich nicht einrichten")));
    // With a decoder message "x" the user reads "the conversion failed (x)"; without one the
    // brackets are left out.
    case MediaDecodingError::Kind::conversionFailed: {
        const QString failed =
            tr(QStringLiteral("the conversion failed"), QStringLiteral("die Umwandlung schlug fehl"));
        return TranscriberError::decodingFailed(message.isEmpty() ? failed
                                                                  : failed + QStringLiteral(" (") + message + u')');
    }
    case MediaDecodingError::Kind::tooLong:
        return TranscriberError::decodingFailed(tr(QStringLiteral("the audio is too long to be held in memory"),
                                                   QStringLiteral("das Audio ist zu lang für den Arbeitsspeicher")));
    // These two fall through to the decoder's bare message. loadAudioSamples rethrows a
    // cancellation before it gets here; the case completes the switch.
    case MediaDecodingError::Kind::unreadable:
    case MediaDecodingError::Kind::cancelled: break;
    }
    return TranscriberError::decodingFailed(message);
}

// hh:mm:ss,mmm with the milliseconds cut off, not rounded; hours may take more digits.
QString formatSRTTime(double seconds)
{
    // 3661.5 s become 3661500 ms: 1 hour, 61 - 60 = 1 minute, 3661 - 3660 = 1 second and 500 ms,
    // written "01:01:01,500".
    const qint64 ms = qint64(seconds * 1000);
    const qint64 hours = ms / 3600000;
    const qint64 minutes = ms / 60000 - hours * 60;
    const qint64 wholeSeconds = ms / 1000 - (ms / 60000) * 60;
    return QString::asprintf("%02lld:%02lld:%02lld,%03lld", hours, minutes, wholeSeconds, ms % 1000);
}

// The separators themselves are dropped, and the empty pieces between adjacent ones are skipped:
// "Wait... Go!" gives "Wait" and "Go".
QStringList sentences(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[.!?\\n]"));
    QStringList pieces;
    for (const QString& piece : text.split(separators)) {
        if (QString trimmed = Text::trimmed(piece); !trimmed.isEmpty())
            pieces.append(trimmed);
    }
    return pieces;
}

} // namespace

DecodedAudio loadAudioSamples(const QString& path, const MediaDecoder::Progress& progress, std::stop_token stop)
{
    // Tested first so that a missing file is reported as such and not as a decoding failure.
    if (!QFileInfo::exists(path))
        throw TranscriberError::fileNotFound();
    DecodedAudio audio;
    try {
        audio.samples = MediaDecoder::shared().decode(path, sampleRate, progress, std::move(stop));
    } catch (const MediaDecodingError& error) {
        // A cancellation keeps its own type, so the caller can tell a stop it asked for from a
        // file that failed.
        if (error.kind() == MediaDecodingError::Kind::cancelled)
            throw;
        throw transcriberError(error);
    }
    // The duration follows from the decoded samples, not from the file's metadata: 40000 samples
    // at 16000 per second are 2.5 s. The cast keeps the division from dropping the fraction.
    audio.duration = double(audio.samples.size()) / sampleRate;
    logger().info(QStringLiteral("Datei %1 erfolgreich dekodiert: %2 Samples (%3s)."),
                  {QFileInfo(path).fileName(), qint64(audio.samples.size()),
                   LogArgument::visible(QString::number(audio.duration, 'f', 1))});
    return audio;
}

QString generateSRT(const QString& text, double duration)
{
    const QStringList pieces = sentences(text);
    // Reached for an empty text or one of separators and white space only; the duration is ignored
    // here. Returning early also keeps the division below from having a zero divisor.
    if (pieces.isEmpty())
        return QStringLiteral("1\n00:00:00,000 --> 00:00:05,000\n") + text + u'\n';
    const double cueLength = duration / double(pieces.size());
    QString document;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // Cue i ends at the same product at which cue i + 1 starts, so no gap or overlap arises
        // and errors do not add up. For 10 s and 4 pieces the second cue runs from 00:00:02,500 to
        // 00:00:05,000. SRT counts cues from 1 and ends each with a blank line.
        document += QString::number(i + 1) + u'\n' + formatSRTTime(cueLength * double(i)) + QStringLiteral(" --> ")
                    + formatSRTTime(cueLength * double(i + 1)) + u'\n' + pieces[i] + QStringLiteral("\n\n");
    }
    return document;
}

} // namespace FileTranscriberService
