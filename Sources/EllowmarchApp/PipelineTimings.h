#pragma once

#include <QString>

// Where the time of one dictation went between the end of its recording and the start of its
// paste, in seconds. Traced once per dictation, so a run shows what each stage costs.
struct PipelineTimings {
    double preparation = 0.0; // stopping the capture and trimming the silence
    double encoder = 0.0;
    double decoder = 0.0;
    double recognition = 0.0; // the whole transcription, encoder and decoder included
    // The clean-up rules, or the language model's polish (which applies them first), with
    // the snippets and the history entry.
    double postProcessing = 0.0;
    bool polished = false;
    double untilPaste = 0.0;

    // "Zeiten (ms): Vorbereitung 2.1, Encoder 140.2, ..., bis zum Einfügen 310.4"
    QString traceLine() const;
};
