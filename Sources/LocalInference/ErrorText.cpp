/*
 * Turns a caught exception into one message in the interface language. The overload for an
 * exception pointer rethrows it to learn its type and passes the model hub's and the speech
 * recogniser's errors on to overloads that switch on the error's kind. Those fill a sentence,
 * handed to tr in English and German, with the quoted names, addresses or status the error
 * carries. Where the failing part gave its own reason, withReason adds it in brackets and sets the
 * closing full stop.
 */
#include "LocalInference/ErrorText.h"

#include "LocalInference/LLMUnavailableError.h"
#include "LocalInference/WhisperEngineError.h"
#include "ModelHub/HubError.h"
#include "SpeechRecognizer/SpeechRecognizerError.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QFileInfo>

using EllowmarchL10n::tr;
using namespace Qt::StringLiterals;

namespace {

// A name inside a sentence, in the quotation marks of the interface language.
QString quoted(const QString& name)
{
    // German opens with the low mark and closes with the one that opens in English, so the marks
    // are chosen together with the language.
    return tr(u"“"_s + name + u"”"_s, u"„"_s + name + u"“"_s);
}

// The words of the part that failed, after the program's own sentence.
QString withReason(const QString& sentence, const QString& reason)
{
    // The sentence must come without its full stop: "X could not be written" with the reason "disk
    // full" becomes "X could not be written (disk full)."
    return reason.isEmpty() ? sentence + u'.' : sentence + u" ("_s + reason + u")."_s;
}

QString networkFailure(const ModelHub::HubError::Detail& detail)
{
    // A status of 0 means that no HTTP answer had begun; with any other status the answer started
    // and then broke off.
    const QString sentence = detail.httpStatus == 0
                                 ? tr(u"The model hub could not be reached"_s, u"Der Modell-Hub ist nicht erreichbar"_s)
                                 : tr(u"The model hub's answer broke off"_s, u"Die Antwort des Modell-Hubs brach ab"_s);
    return withReason(sentence, detail.reason);
}

} // namespace

QString ErrorText::describe(const std::exception_ptr& error)
{
    // An exception pointer does not reveal its type, so the error is thrown again and sorted by
    // the handlers. They are tried in order, so the one for std::exception has to stay below the
    // particular types, or it would take those derived from it.
    try {
        std::rethrow_exception(error);
    } catch (const ModelHub::HubError& hubError) {
        return describe(hubError);
    } catch (const SpeechRecognizer::SpeechRecognizerError& recognizerError) {
        return describe(recognizerError);
    } catch (const WhisperEngineError& engineError) {
        return engineError.errorDescription();
    } catch (const LLMUnavailableError& unavailable) {
        return unavailable.errorDescription();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        // Reached when the thrown object does not derive from std::exception, and so has no
        // message to show.
        return tr(u"Unknown error"_s, u"Unbekannter Fehler"_s);
    }
}

QString ErrorText::describe(const ModelHub::HubError& error)
{
    using Kind = ModelHub::HubError::Kind;
    const ModelHub::HubError::Detail& detail = error.detail();
    const QString repository = quoted(detail.subject.repository);
    const QString file = quoted(detail.subject.file);
    // There is no default label, so a compiler can warn when a new kind has no sentence; a value
    // that matches no case falls through to the error's own message.
    switch (error.kind()) {
    case Kind::invalidRepositoryId:
        return tr(u"%1 is not a valid model repository name."_s,
                  u"%1 ist kein gültiger Name eines Modell-Repositorys."_s)
            .arg(repository);
    case Kind::invalidRevision:
        return tr(u"%1 is not a valid revision of a model repository."_s,
                  u"%1 ist keine gültige Revision eines Modell-Repositorys."_s)
            .arg(quoted(detail.subject.revision));
    case Kind::invalidEndpoint:
        return tr(u"The model hub address %1 is not a web address."_s,
                  u"Die Adresse des Modell-Hubs %1 ist keine Webadresse."_s)
            .arg(quoted(detail.address));
    case Kind::repositoryNotFound:
        return tr(u"The model repository %1 does not exist on the model hub or is private."_s,
                  u"Das Modell-Repository %1 gibt es auf dem Modell-Hub nicht, oder es ist privat."_s)
            .arg(repository);
    case Kind::revisionNotFound:
        // Both names go into one arg call, which replaces the markers in a single pass. With
        // chained calls, a repository name containing "%2" would itself be filled in.
        return tr(u"The model repository %1 has no revision %2."_s,
                  u"Das Modell-Repository %1 hat keine Revision %2."_s)
            .arg(repository, quoted(detail.subject.revision));
    case Kind::entryNotFound:
        return tr(u"The file %1 is not in the model repository %2."_s, u"Die Datei %1 fehlt im Modell-Repository %2."_s)
            .arg(file, repository);
    case Kind::gatedRepository:
        return tr(u"The model repository %1 is gated: its owners must grant access before it can be downloaded."_s,
                  u"Das Modell-Repository %1 ist zugangsbeschränkt: Seine Eigentümer müssen den Zugriff erst "
                  u"freigeben."_s)
            .arg(repository);
    case Kind::httpStatus:
        // The status is filled in before the reason is appended, so a percent sign in the reason
        // is not taken for a marker.
        return withReason(tr(u"The model hub answered with HTTP status %1"_s, u"Der Modell-Hub antwortete mit "
                                                                              u"HTTP-Status %1"_s)
                              .arg(detail.httpStatus),
                          detail.reason);
    case Kind::network: return networkFailure(detail);
    case Kind::timedOut:
        return tr(u"The model hub at %1 did not answer in time or sent too slowly."_s,
                  u"Der Modell-Hub unter %1 hat nicht rechtzeitig geantwortet oder zu langsam gesendet."_s)
            .arg(quoted(detail.address));
    case Kind::invalidResponse:
        return tr(u"The model hub sent an answer that cannot be used."_s,
                  u"Der Modell-Hub hat eine unbrauchbare Antwort geschickt."_s);
    case Kind::unsafeFileName:
        return tr(u"The model hub named the file %1, which is not allowed."_s,
                  u"Der Modell-Hub nannte die Datei %1, die nicht erlaubt ist."_s)
            .arg(file);
    case Kind::integrity:
        return tr(u"The file %1 from the model hub is damaged or not the one expected."_s,
                  u"Die Datei %1 vom Modell-Hub ist beschädigt oder nicht die erwartete."_s)
            .arg(file);
    case Kind::fileSystem:
        // As with the HTTP status, the path is inserted first and the reason added afterwards,
        // unchanged.
        return withReason(
            tr(u"%1 could not be written"_s, u"%1 konnte nicht geschrieben werden"_s).arg(quoted(detail.path)),
            detail.reason);
    case Kind::notEnoughSpace:
        return tr(u"There is not enough free disk space in %1 for the download."_s,
                  u"In %1 ist nicht genug freier Speicherplatz für den Download."_s)
            .arg(quoted(detail.path));
    case Kind::cancelled: return tr(u"The download was cancelled."_s, u"Der Download wurde abgebrochen."_s);
    case Kind::redirectRefused:
        return tr(u"The model hub sent the request on to %1, an address that is not allowed."_s,
                  u"Der Modell-Hub hat die Anfrage an %1 weitergeleitet, eine Adresse, die nicht erlaubt ist."_s)
            .arg(quoted(detail.address));
    case Kind::redirectLoop:
        return tr(u"The model hub kept sending the request on to other addresses, in a loop."_s,
                  u"Der Modell-Hub hat die Anfrage immer weiter umgeleitet, im Kreis."_s);
    case Kind::decompressionFailed:
        return tr(u"The model hub sent a compressed answer that could not be unpacked safely."_s,
                  u"Der Modell-Hub hat eine komprimierte Antwort geschickt, die sich nicht sicher entpacken ließ."_s);
    }
    return error.message();
}

QString ErrorText::describe(const SpeechRecognizer::SpeechRecognizerError& error)
{
    using Kind = SpeechRecognizer::SpeechRecognizerError::Kind;
    const QString path = QString::fromStdString(error.path());
    // The leading space belongs to the inserted text, so the sentence reads well either way: "file
    // “model.bin” could not be read" with a path and "file could not be read" without one. Only
    // the file name is shown, not its folder.
    const QString file = path.isEmpty() ? QString() : u' ' + quoted(QFileInfo(path).fileName());
    // What the detail holds depends on the kind: the reason for an unreadable model, the language
    // for an unknown one. The other sentences leave it out.
    const QString detail = QString::fromStdString(error.detail());
    switch (error.kind()) {
    case Kind::unreadableModel:
        return withReason(tr(u"The speech model file%1 could not be read"_s,
                             u"Die Sprachmodell-Datei%1 konnte nicht gelesen werden"_s)
                              .arg(file),
                          detail);
    case Kind::damagedModel:
        return tr(u"The speech model file%1 is damaged."_s, u"Die Sprachmodell-Datei%1 ist beschädigt."_s).arg(file);
    case Kind::invalidAudio:
        return tr(u"The recording holds no usable audio."_s, u"Die Aufnahme enthält kein verwertbares Audio."_s);
    case Kind::unknownLanguage:
        return tr(u"The speech model does not know the language %1."_s,
                  u"Das Sprachmodell kennt die Sprache %1 nicht."_s)
            .arg(quoted(detail));
    case Kind::decodingFailed:
        return tr(u"The speech model could not transcribe the recording."_s,
                  u"Das Sprachmodell konnte die Aufnahme nicht transkribieren."_s);
    }
    // Fallback for a kind that matches no case above.
    return QString::fromUtf8(error.what());
}
