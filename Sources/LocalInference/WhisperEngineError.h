#pragma once

#include <QString>
#include <exception>

// How the speech engine fails a request; the description is in the interface language.
class WhisperEngineError : public std::exception {
public:
    enum Code { modelNotReady };

    WhisperEngineError(Code code) : code_(code) {}

    Code code() const { return code_; }
    QString errorDescription() const;
    const char* what() const noexcept override;

    bool operator==(const WhisperEngineError& other) const { return code_ == other.code_; }

private:
    Code code_;
};
