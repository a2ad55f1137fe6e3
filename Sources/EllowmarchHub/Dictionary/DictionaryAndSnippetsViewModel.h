#pragma once

#include "EllowmarchHub/Services/Snippet.h"

#include <QObject>
#include <QStringList>
#include <vector>

class PersonalDictionaryInjector;
class SnippetManager;

// The dictionary and snippets tab's state: both lists as their services hold them and the
// texts of the three input fields. Every change goes to the service at once, which stores
// it, and the list is read back from there. Main thread.
class DictionaryAndSnippetsViewModel : public QObject {
    Q_OBJECT

public:
    // The program's dictionary and snippet store.
    explicit DictionaryAndSnippetsViewModel(QObject* parent = nullptr);
    DictionaryAndSnippetsViewModel(PersonalDictionaryInjector& dictionary, SnippetManager& snippetStore,
                                   QObject* parent = nullptr);

    const QStringList& words() const { return words_; }
    const std::vector<Snippet>& snippets() const { return snippets_; }
    QString newWord() const { return newWord_; }
    QString newTrigger() const { return newTrigger_; }
    QString newExpansion() const { return newExpansion_; }

    void setNewWord(const QString& text);
    void setNewTrigger(const QString& text);
    void setNewExpansion(const QString& text);

    // The term field trimmed of white space and line breaks goes to the dictionary and the
    // field is emptied, also for a term already there; an empty result changes nothing.
    void addWord();
    void removeWord(const QString& word);
    // Both fields trimmed make a new snippet at the end, and both are emptied; when either
    // is empty after trimming, nothing changes.
    void addSnippet();
    void deleteSnippet(const QUuid& id);

    // The Add button: the term, trimmed of spaces and tabs (not line breaks), is not empty.
    bool canAddWord() const;
    // The Create Shortcut button: neither field is empty as typed, so spaces alone count.
    bool canAddSnippet() const;

signals:
    void wordsChanged();
    void snippetsChanged();
    // Any of the three field texts.
    void fieldsChanged();

private:
    PersonalDictionaryInjector& dictionary_;
    SnippetManager& snippetStore_;
    QStringList words_;
    std::vector<Snippet> snippets_;
    QString newWord_;
    QString newTrigger_;
    QString newExpansion_;
};
