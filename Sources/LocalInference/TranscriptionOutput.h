#pragma once

#include <QString>
#include <optional>

// What a transcription returns: the trimmed text (empty for a clip too short to decode) and
// its language when it can be told ("en" after a translation).
struct TranscriptionOutput {
    QString text;
    std::optional<QString> languageCode;

    bool operator==(const TranscriptionOutput&) const = default;
};
