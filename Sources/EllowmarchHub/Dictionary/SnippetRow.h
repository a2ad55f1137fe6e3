#pragma once

#include "EllowmarchHub/Kit/CardFrame.h"
#include "EllowmarchHub/Services/Snippet.h"

class SymbolButton;
class TextLabel;

// One snippet: the trigger phrase as a badge, an arrow, the expansion (two lines at most)
// and a delete button at the trailing edge.
class SnippetRow : public CardFrame {
    Q_OBJECT

public:
    explicit SnippetRow(const Snippet& snippet, QWidget* parent = nullptr);

    QUuid id() const { return id_; }
    const TextLabel& trigger() const { return *trigger_; }
    const TextLabel& expansion() const { return *expansion_; }
    SymbolButton& deleteButton() const { return *deleteButton_; }

signals:
    void deleteRequested(const QUuid& id);

private:
    QUuid id_;
    TextLabel* trigger_;
    TextLabel* expansion_;
    SymbolButton* deleteButton_;
};
