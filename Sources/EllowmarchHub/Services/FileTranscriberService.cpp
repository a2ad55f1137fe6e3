#include "EllowmarchHub/Services/FileTranscriberService.h"

#include "Base/Logger.h"
#include "Base/Text.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace FileTranscriberService {

namespace {

const Logger& logger()
{
    static const Logger log(QStringLiteral("FileTranscriber"));
    return log;
}

TranscriberError transcriberError(const MediaDecodingError& error)
{
    switch (error.kind()) {
    case MediaDecodingError::Kind::noAudio: return TranscriberError::emptyAudio();
    case MediaDecodingError::Kind::converterUnavailable:
        return TranscriberError::decodingFailed(QStringLiteral("AVAudioConverter could not be created"));
    case MediaDecodingError::Kind::conversionFailed:
        return TranscriberError::decodingFailed(error.message().isEmpty() ? QStringLiteral("Conversion error")
                                                                          : error.message());
    case MediaDecodingError::Kind::tooLong:
        return TranscriberError::decodingFailed(QStringLiteral("Pufferallokation fehlgeschlagen"));
    case MediaDecodingError::Kind::unreadable:
    case MediaDecodingError::Kind::cancelled: break;
    }
    return TranscriberError::decodingFailed(error.message());
}

// hh:mm:ss,mmm with the milliseconds cut off, not rounded; hours may take more digits.
QString formatSRTTime(double seconds)
{
    const qint64 ms = qint64(seconds * 1000);
    const qint64 hours = ms / 3600000;
    const qint64 minutes = ms / 60000 - hours * 60;
    const qint64 wholeSeconds = ms / 1000 - (ms / 60000) * 60;
    return QString::asprintf("%02lld:%02lld:%02lld,%03lld", hours, minutes, wholeSeconds, ms % 1000);
}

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
    if (!QFileInfo::exists(path))
        throw TranscriberError::fileNotFound();
    DecodedAudio audio;
    try {
        audio.samples = MediaDecoder::shared().decode(path, sampleRate, progress, std::move(stop));
    } catch (const MediaDecodingError& error) {
        if (error.kind() == MediaDecodingError::Kind::cancelled)
            throw;
        throw transcriberError(error);
    }
    audio.duration = double(audio.samples.size()) / sampleRate;
    logger().info(QStringLiteral("Datei %1 erfolgreich dekodiert: %2 Samples (%3s)."),
                  {QFileInfo(path).fileName(), qint64(audio.samples.size()),
                   LogArgument::visible(QString::number(audio.duration, 'f', 1))});
    return audio;
}

QString generateSRT(const QString& text, double duration)
{
    const QStringList pieces = sentences(text);
    if (pieces.isEmpty())
        return QStringLiteral("1\n00:00:00,000 --> 00:00:05,000\n") + text + u'\n';
    const double cueLength = duration / double(pieces.size());
    QString document;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        document += QString::number(i + 1) + u'\n' + formatSRTTime(cueLength * double(i)) + QStringLiteral(" --> ")
                    + formatSRTTime(cueLength * double(i + 1)) + u'\n' + pieces[i] + QStringLiteral("\n\n");
    }
    return document;
}

} // namespace FileTranscriberService
