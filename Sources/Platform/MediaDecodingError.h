#pragma once

#include <QString>
#include <exception>

// Why a media file gave no samples. The message is the system's own text, untranslated.
class MediaDecodingError : public std::exception {
public:
    enum class Kind {
        // The file could not be opened, read or decoded; message says why.
        unreadable,
        // The file's contents are in no form the decoder reads (another kind of file, a codec it
        // lacks, a header damaged beyond reading), or they name other files (a playlist);
        // message says what the decoder found.
        unsupported,
        // The file holds no audio stream, or one without a single frame.
        noAudio,
        // The sample-rate converter could not be set up for the stream's format, or the
        // stream claims a sample rate no recording has.
        converterUnavailable,
        // The converter failed in the middle; message says why, when it knows.
        conversionFailed,
        // The samples would not fit in memory or in a 32-bit frame count.
        tooLong,
        // The caller asked to stop.
        cancelled,
    };

    explicit MediaDecodingError(Kind kind, QString message = {});

    Kind kind() const { return kind_; }
    QString message() const { return message_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    Kind kind_;
    QString message_;
    QByteArray what_;
};
