#pragma once

#include "EllowmarchHub/Settings/SectionCard.h"

class SymbolButton;

// The fifth card: a button that opens the onboarding again, also after it was completed.
class SetupAssistantCard : public SectionCard {
    Q_OBJECT

public:
    explicit SetupAssistantCard(QWidget* parent = nullptr);

    SymbolButton& button() const { return *button_; }

signals:
    void setupAssistantRequested();

private:
    SymbolButton* button_;
};
