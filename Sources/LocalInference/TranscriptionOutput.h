#pragma once

#include <QString>
#include <optional>

// What a transcription returns: the trimmed text (empty for a clip too short to decode) and
// its language when it can be told ("en" after a translation), and where the recogniser
// spent its time.
struct TranscriptionOutput {
    QString text;
    std::optional<QString> languageCode;
    double encoderSeconds = 0.0;
    double decoderSeconds = 0.0;

    bool operator==(const TranscriptionOutput&) const = default;
};
