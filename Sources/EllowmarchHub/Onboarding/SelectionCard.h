#pragma once

#include "EllowmarchHub/Settings/OptionButton.h"

class QVBoxLayout;
class SymbolButton;

// A choice of the wizard drawn as a card of fixed size: its content in a centred column
// above a "Selected"/"Select" pill, outlined in the primary text colour and lifted by a
// deeper shadow while it is the chosen one. The whole card takes the click.
class SelectionCard : public OptionButton {
    Q_OBJECT

public:
    SelectionCard(QSize size, int padding, int spacing, QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    // A card that cannot be chosen takes no click and shows no pill.
    virtual void setChoosable(bool choosable);

protected:
    // Adds to the column, above the pill.
    void addToColumn(QWidget* widget);

private:
    QVBoxLayout* column_;
    SymbolButton* pill_;
    bool selected_ = false;
};
