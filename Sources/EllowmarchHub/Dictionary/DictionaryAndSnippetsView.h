#pragma once

#include "EllowmarchHub/Dictionary/DictionaryAndSnippetsViewModel.h"

#include <QWidget>
#include <vector>

class CardFrame;
class DictionaryChip;
class QLineEdit;
class QVBoxLayout;
class SnippetRow;
class SymbolButton;

// The dictionary and snippets tab: a card with the term field and the terms as chips that
// wrap like words, and a card with the trigger and replacement fields and one row per
// snippet, or a hint while there is none. Owns its model.
class DictionaryAndSnippetsView : public QWidget {
    Q_OBJECT

public:
    // Over the program's dictionary and snippet store.
    explicit DictionaryAndSnippetsView(QWidget* parent = nullptr);
    DictionaryAndSnippetsView(PersonalDictionaryInjector& dictionary, SnippetManager& snippetStore,
                              QWidget* parent = nullptr);

    DictionaryAndSnippetsViewModel& viewModel() { return model_; }

    QLineEdit& wordField() const { return *wordField_; }
    QLineEdit& triggerField() const { return *triggerField_; }
    QLineEdit& expansionField() const { return *expansionField_; }
    SymbolButton& addWordButton() const { return *addWordButton_; }
    SymbolButton& addSnippetButton() const { return *addSnippetButton_; }
    std::vector<DictionaryChip*> chips() const;
    std::vector<SnippetRow*> snippetRows() const;
    bool isSnippetHintShown() const;

private:
    void build();
    CardFrame* makeDictionaryCard();
    CardFrame* makeSnippetCard();
    void showWords();
    void showSnippets();
    void showFields();

    DictionaryAndSnippetsViewModel model_;
    QLineEdit* wordField_ = nullptr;
    QLineEdit* triggerField_ = nullptr;
    QLineEdit* expansionField_ = nullptr;
    SymbolButton* addWordButton_ = nullptr;
    SymbolButton* addSnippetButton_ = nullptr;
    QWidget* chipArea_ = nullptr;
    QVBoxLayout* snippetColumn_ = nullptr;
    // Where the snippet rows begin in the card's column.
    int firstSnippetIndex_ = 0;
    CardFrame* snippetHint_ = nullptr;
};
