#pragma once

#include <QString>
#include <exception>

namespace FileTranscriberService {

// Why a file gave no samples to transcribe; the description is in the interface language.
class TranscriberError : public std::exception {
public:
    enum class Kind { decodingFailed, fileNotFound, emptyAudio };

    // message: the decoder's own text, shown untranslated after the translated lead-in.
    static TranscriberError decodingFailed(QString message);
    static TranscriberError fileNotFound();
    static TranscriberError emptyAudio();

    Kind kind() const { return kind_; }
    QString message() const { return message_; }
    // Chosen at every call, so it follows the user's language.
    QString errorDescription() const;
    const char* what() const noexcept override;

private:
    TranscriberError(Kind kind, QString message);
    Kind kind_;
    QString message_;
    QByteArray what_;
};

} // namespace FileTranscriberService
