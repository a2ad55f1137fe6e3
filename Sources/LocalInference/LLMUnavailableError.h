#pragma once

#include <QString>
#include <exception>

// Why the language model cannot be loaded at all on this machine; the description is in
// the interface language.
class LLMUnavailableError : public std::exception {
public:
    enum Code { metalLibraryMissing };

    LLMUnavailableError(Code code) : code_(code) {}

    Code code() const { return code_; }
    QString errorDescription() const;
    const char* what() const noexcept override;

    bool operator==(const LLMUnavailableError& other) const { return code_ == other.code_; }

private:
    Code code_;
};
