/*
 * Builds the exception's text once, at construction, from an error code and, for a failed engine
 * start, the device's own message.
 */
#include "CoreAudioEngine/AudioCaptureError.h"

#include "SystemIntegration/EllowmarchL10n.h"

// The text for what_ comes from localizedDescription(), which reads code_ and engineMessage_, so
// both must stay declared before what_ in the class. what() then points into a string that lives
// as long as the error.
AudioCaptureError::AudioCaptureError(Code code, QString engineMessage)
    : code_(code), engineMessage_(std::move(engineMessage)), what_(localizedDescription().toStdString())
{
}

AudioCaptureError AudioCaptureError::engineStartFailed(QString engineMessage)
{
    return AudioCaptureError(Code::engineStartFailed, std::move(engineMessage));
}

QString AudioCaptureError::localizedDescription() const
{
    using EllowmarchL10n::tr;
    switch (code_) {
    case Code::engineStartFailed:
        return tr("The audio engine could not be started: ", "Die Audio-Engine konnte nicht gestartet werden: ")
               + engineMessage_;
    case Code::invalidInputFormat:
        return tr("The microphone input format is invalid or not initialized.",
                  "Das Mikrofon-Eingangsformat ist ungültig oder nicht initialisiert.");
    case Code::converterCreationFailed:
        return tr("The audio converter to 16 kHz Float32 could not be created.",
                  "Der Audio-Konverter auf 16kHz Float32 konnte nicht erstellt werden.");
    case Code::alreadyRecording: return tr("A recording is already running.", "Eine Audioaufnahme läuft bereits.");
    case Code::notRecording: return tr("No recording is running.", "Es läuft derzeit keine Audioaufnahme.");
    }
    // Reached only by a value outside the enum. Without a default label the compiler can warn when
    // a new code has no sentence.
    return {};
}
