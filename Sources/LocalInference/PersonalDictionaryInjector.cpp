/*
 * Keeps a set of preferred terms in memory, mirrors changes to the user defaults and renders the
 * terms as prompt text. The constructor fills the set from the stored list; add and remove change
 * it under lock_ and save a snapshot. Readers go through allWords, which takes the lock itself, so
 * a method that already holds lock_ must not call it: the mutex is not recursive.
 */
#include "LocalInference/PersonalDictionaryInjector.h"

#include "Base/SharedInstance.h"
#include "Base/Text.h"
#include "Base/UserDefaults.h"
#include "SystemIntegration/SettingsKeys.h"

#include <algorithm>

namespace {

// A QSet has no dependable order, so sorting is what keeps the prompts the same from run to run.
QStringList sorted(const QSet<QString>& words)
{
    QStringList list(words.begin(), words.end());
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        // Comparing UTF-32 avoids the UTF-16 order, in which surrogate pairs would sort before
        // U+E000 to U+FFFF.
        return a.normalized(QString::NormalizationForm_C).toStdU32String()
               < b.normalized(QString::NormalizationForm_C).toStdU32String();
    });
    return list;
}

} // namespace

const QStringList PersonalDictionaryInjector::defaultWords = {
    "Apple Silicon", "whisper.cpp", "CoreAudio",  "Metal GPU", "Neural Engine",
    "SwiftUI",       "Swift 6",     "Ellowmarch", "macOS",     "Xcode",
};

PersonalDictionaryInjector& PersonalDictionaryInjector::shared()
{
    return SharedInstance<PersonalDictionaryInjector>::getOrMake(
        [] { return new PersonalDictionaryInjector(UserDefaults::standard()); });
}

void PersonalDictionaryInjector::setShared(PersonalDictionaryInjector* dictionary)
{
    SharedInstance<PersonalDictionaryInjector>::install(dictionary);
}

PersonalDictionaryInjector::PersonalDictionaryInjector(UserDefaults& defaults)
    : logger_(QStringLiteral("Dictionary")), defaults_(defaults)
{
    // The default terms apply only when no list comes back at all.
    const QStringList stored = defaults_.stringList(SettingsKeys::personalDictionary).value_or(defaultWords);
    words_ = QSet<QString>(stored.begin(), stored.end());
}

QStringList PersonalDictionaryInjector::allWords() const
{
    QMutexLocker locker(&lock_);
    return sorted(words_);
}

void PersonalDictionaryInjector::add(const QString& word)
{
    // Trimming keeps " Xcode " from becoming a second entry beside "Xcode"; blank input changes
    // nothing.
    const QString term = Text::trimmed(word);
    if (term.isEmpty())
        return;
    QStringList snapshot;
    {
        QMutexLocker locker(&lock_);
        // Inserting a known term leaves the set unchanged, but the list is still saved and the log
        // line written.
        words_.insert(term);
        snapshot = QStringList(words_.begin(), words_.end());
    }
    defaults_.setStringList(SettingsKeys::personalDictionary, snapshot);
    logger_.info(QString::fromUtf8("Fachbegriff hinzugefügt: '%1'"), {term});
}

void PersonalDictionaryInjector::remove(const QString& word)
{
    QStringList snapshot;
    {
        QMutexLocker locker(&lock_);
        // Removes an exact match only, case included.
        words_.remove(word);
        snapshot = QStringList(words_.begin(), words_.end());
    }
    defaults_.setStringList(SettingsKeys::personalDictionary, snapshot);
    logger_.info(QStringLiteral("Fachbegriff entfernt: '%1'"), {word});
}

QString PersonalDictionaryInjector::whisperPromptContext() const
{
    return allWords().join(QStringLiteral(", "));
}

QString PersonalDictionaryInjector::llmPromptBias() const
{
    const QStringList words = allWords();
    // Without this check an empty dictionary would produce an instruction that names no terms.
    if (words.isEmpty())
        return {};
    return QStringLiteral("Use these preferred terms and spellings exactly as written: ")
           + words.join(QStringLiteral(", ")) + u'.';
}
