#pragma once

#include "Base/Logger.h"

#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

class UserDefaults;

// The user's preferred spellings of terms. The speech recogniser gets them as its prompt,
// the clean-up respells matches with them and the language model is told to keep them.
// Thread-safe; the stored list is read once, at creation.
class PersonalDictionaryInjector {
public:
    // The terms of the standard user defaults, made on first use, or the ones a test
    // installed (nullptr restores the default).
    static PersonalDictionaryInjector& shared();
    static void setShared(PersonalDictionaryInjector* dictionary);

    // Reads the terms stored in defaults, or the default terms when none are stored.
    explicit PersonalDictionaryInjector(UserDefaults& defaults);

    // Sorted by Unicode scalar values after canonical normalisation ("Xcode" before "macOS").
    QStringList allWords() const;
    void add(const QString& word);
    void remove(const QString& word);

    QString whisperPromptContext() const;
    QString llmPromptBias() const;

    static const QStringList defaultWords;

private:
    Logger logger_;
    UserDefaults& defaults_;
    mutable QMutex lock_;
    QSet<QString> words_;
};
