#pragma once

#include <QString>
#include <exception>
#include <string>

// Why a recording could not start or stop. The description is a sentence for the user in
// the interface language of the moment the error was made.
class AudioCaptureError : public std::exception {
public:
    enum class Code {
        engineStartFailed,
        invalidInputFormat,
        converterCreationFailed,
        alreadyRecording,
        notRecording,
    };

    explicit AudioCaptureError(Code code, QString engineMessage = {});
    static AudioCaptureError engineStartFailed(QString engineMessage);

    Code code() const { return code_; }
    // The audio device's own words, carried by engineStartFailed.
    QString engineMessage() const { return engineMessage_; }
    QString localizedDescription() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    Code code_;
    QString engineMessage_;
    std::string what_;
};
