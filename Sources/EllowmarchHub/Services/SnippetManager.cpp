/*
 * Holds the trigger phrases with their expansions, mirrors them to a JSON file and replaces the
 * triggers found in a text. The constructor loads the list and falls back to two default snippets
 * when it ends up empty. add and deleteSnippet hold lock_ over both the change and the file write,
 * so the caller waits for the disk. expandSnippets works on a copy of the list and holds no lock
 * while it replaces.
 */
#include "EllowmarchHub/Services/SnippetManager.h"

#include "Base/Regex.h"
#include "Base/SharedInstance.h"
#include "EllowmarchHub/Services/StoreSaveStatus.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <unicode/unistr.h>

namespace {
// Left for the user to replace; the same in both languages.
const QString placeholderAddress = QStringLiteral("name@example.com");

// Full case folding, independent of the locale: "Straße" and "STRASSE" both become "strasse". Both
// string types hold UTF-16, so the text needs no conversion.
icu::UnicodeString caseFolded(const QString& text)
{
    icu::UnicodeString icuText(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    return icuText.foldCase();
}

// A quick test before a pattern is compiled; never true for an empty phrase.
bool containsCaseInsensitive(const QString& text, const QString& phrase)
{
    return !phrase.isEmpty() && caseFolded(text).indexOf(caseFolded(phrase)) >= 0;
}

// Each call draws new random ids, so the defaults have no fixed id to recognise them by.
std::vector<Snippet> defaultSnippets()
{
    return {
        {QUuid::createUuid(), EllowmarchL10n::tr(QStringLiteral("my signature"), QStringLiteral("meine Signatur")),
         EllowmarchL10n::tr(QStringLiteral("Best regards,\n[Your Name]"),
                            QStringLiteral("Mit freundlichen Grüßen,\n[Dein Name]"))},
        {QUuid::createUuid(), EllowmarchL10n::tr(QStringLiteral("my email"), QStringLiteral("meine E-Mail")),
         placeholderAddress},
    };
}
} // namespace

SnippetManager::SnippetManager(QString filePath) : logger_(QStringLiteral("SnippetManager")), file_(std::move(filePath))
{
    loadFromDisk();
    // True for a missing file, an unreadable one and a stored empty list alike: once the last
    // snippet is deleted, the next start brings the defaults back.
    if (snippets_.empty()) {
        snippets_ = defaultSnippets();
        saveToDisk();
    }
}

SnippetManager& SnippetManager::shared()
{
    return SharedInstance<SnippetManager>::getOrMake(
        [] { return new SnippetManager(StoreFile::defaultPath(QStringLiteral("snippets.json"))); });
}

void SnippetManager::setShared(SnippetManager* manager)
{
    SharedInstance<SnippetManager>::install(manager);
}

void SnippetManager::loadFromDisk()
{
    file_.removeStaleTemporaryFiles();
    if (!file_.exists())
        return;
    QString error;
    if (auto snippets = file_.read<Snippet>(&Snippet::fromJson, error))
        snippets_ = std::move(*snippets);
    else
        logger_.error(QStringLiteral("Fehler beim Laden der Snippets: %1"), {LogArgument::visible(error)});
}

// Encodes and writes the whole list on the calling thread. Callers hold lock_, except the
// constructor, which has the object to itself. When the write fails the change stays in memory and
// the failure is reported.
void SnippetManager::saveToDisk()
{
    QList<QByteArray> objects;
    objects.reserve(qsizetype(snippets_.size()));
    for (const Snippet& snippet : snippets_)
        objects.append(snippet.toJson());
    QString error;
    if (file_.write(objects, error)) {
        StoreSaveStatus::shared().saveSucceeded(StoreSaveStatus::Store::snippets);
        return;
    }
    logger_.error(QStringLiteral("Fehler beim Speichern der Snippets: %1"), {LogArgument::visible(error)});
    StoreSaveStatus::shared().saveFailed(StoreSaveStatus::Store::snippets, error);
}

std::vector<Snippet> SnippetManager::allSnippets() const
{
    std::lock_guard lock(lock_);
    return snippets_;
}

void SnippetManager::add(const QString& trigger, const QString& expansion)
{
    std::lock_guard lock(lock_);
    snippets_.push_back({QUuid::createUuid(), trigger, expansion});
    saveToDisk();
}

void SnippetManager::deleteSnippet(const QUuid& id)
{
    std::lock_guard lock(lock_);
    std::erase_if(snippets_, [&](const Snippet& snippet) { return snippet.id == id; });
    // Written even when no snippet had that id.
    saveToDisk();
}

QString SnippetManager::expandSnippets(const QString& text) const
{
    QString result = text;
    // Each snippet works on the result of those before it, so the list's order matters: with "sig"
    // giving "my email" and a later "my email" giving "x", the text "sig" ends as "x"; in the
    // reverse order it stays "my email".
    for (const Snippet& snippet : allSnippets()) {
        if (!containsCaseInsensitive(result, snippet.triggerPhrase))
            continue;
        // Escaping makes the phrase match literally, whatever punctuation it holds. The word
        // boundaries keep "my email" from matching inside "my emails".
        const Regex trigger(QStringLiteral("(?i)\\b") + Regex::escape(snippet.triggerPhrase) + QStringLiteral("\\b"));
        // The expansion is escaped as well, so that characters with a meaning in a replacement
        // template are inserted as plain text.
        if (trigger.isValid())
            result = trigger.replaceAll(result, Regex::escapeTemplate(snippet.expansionText));
    }
    return result;
}
