/*
 * Holds what the dictionary and snippets tab shows and passes its edits on to two services. Typed
 * text lands in a setter; an add method trims and stores it, copies the service's list back,
 * announces it and clears the field. The setters compare first, so fieldsChanged goes out only on
 * a real change.
 */
#include "EllowmarchHub/Dictionary/DictionaryAndSnippetsViewModel.h"

#include "Base/Text.h"
#include "EllowmarchHub/Services/SnippetManager.h"
#include "LocalInference/PersonalDictionaryInjector.h"

namespace {

bool isSpaceOrTab(QChar c)
{
    // Tab is a control character in Unicode, so it needs its own test; the space category also
    // takes in the no-break space, but no line break.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Trimmed of spaces and tabs only: line breaks stay.
QString trimmedOfSpaces(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text[start]))
        ++start;
    while (end > start && isSpaceOrTab(text[end - 1]))
        --end;
    // Text made of blanks alone leaves start equal to end, which gives an empty slice. A tab,
    // "foo", a line break and a space become "foo" with its line break, as the scan from the end
    // stops there.
    return text.sliced(start, end - start);
}

} // namespace

DictionaryAndSnippetsViewModel::DictionaryAndSnippetsViewModel(QObject* parent)
    : DictionaryAndSnippetsViewModel(PersonalDictionaryInjector::shared(), SnippetManager::shared(), parent)
{
}

DictionaryAndSnippetsViewModel::DictionaryAndSnippetsViewModel(PersonalDictionaryInjector& dictionary,
                                                               SnippetManager& snippetStore, QObject* parent)
    : QObject(parent),
      dictionary_(dictionary),
      snippetStore_(snippetStore),
      words_(dictionary.allWords()),
      snippets_(snippetStore.allSnippets())
{
}

void DictionaryAndSnippetsViewModel::setNewWord(const QString& text)
{
    if (text == newWord_)
        return;
    newWord_ = text;
    emit fieldsChanged();
}

void DictionaryAndSnippetsViewModel::setNewTrigger(const QString& text)
{
    if (text == newTrigger_)
        return;
    newTrigger_ = text;
    emit fieldsChanged();
}

void DictionaryAndSnippetsViewModel::setNewExpansion(const QString& text)
{
    if (text == newExpansion_)
        return;
    newExpansion_ = text;
    emit fieldsChanged();
}

void DictionaryAndSnippetsViewModel::addWord()
{
    const QString word = Text::trimmed(newWord_);
    if (word.isEmpty())
        return;
    dictionary_.add(word);
    words_ = dictionary_.allWords();
    emit wordsChanged();
    setNewWord({});
}

void DictionaryAndSnippetsViewModel::removeWord(const QString& word)
{
    dictionary_.remove(word);
    // The argument may refer to an entry of words_, since words() hands out a reference, so it
    // must not be used after this assignment.
    words_ = dictionary_.allWords();
    emit wordsChanged();
}

void DictionaryAndSnippetsViewModel::addSnippet()
{
    const QString trigger = Text::trimmed(newTrigger_);
    const QString expansion = Text::trimmed(newExpansion_);
    if (trigger.isEmpty() || expansion.isEmpty())
        return;
    snippetStore_.add(trigger, expansion);
    snippets_ = snippetStore_.allSnippets();
    emit snippetsChanged();
    setNewTrigger({});
    setNewExpansion({});
}

void DictionaryAndSnippetsViewModel::deleteSnippet(const QUuid& id)
{
    snippetStore_.deleteSnippet(id);
    snippets_ = snippetStore_.allSnippets();
    emit snippetsChanged();
}

bool DictionaryAndSnippetsViewModel::canAddWord() const
{
    // addWord does not rely on this answer: it trims and tests the field again.
    return !trimmedOfSpaces(newWord_).isEmpty();
}

bool DictionaryAndSnippetsViewModel::canAddSnippet() const
{
    return !newTrigger_.isEmpty() && !newExpansion_.isEmpty();
}
