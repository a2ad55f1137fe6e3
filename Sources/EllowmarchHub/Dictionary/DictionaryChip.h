#pragma once

#include "EllowmarchHub/Kit/CardFrame.h"

class SymbolButton;

// One dictionary term as a small badge with a remove button.
class DictionaryChip : public CardFrame {
    Q_OBJECT

public:
    explicit DictionaryChip(const QString& term, QWidget* parent = nullptr);

    QString term() const { return term_; }
    SymbolButton& removeButton() const { return *removeButton_; }

signals:
    void removeRequested(const QString& term);

private:
    QString term_;
    SymbolButton* removeButton_;
};
