/*
 * Declares the card that offers the speech-model variants and the two text-processing switches,
 * all backed by one view model.
 */
#pragma once

#include "EllowmarchHub/Settings/SectionCard.h"

#include <vector>

class OptionButton;
class SettingsHubViewModel;
class SwitchRow;
class SymbolLabel;
class TextLabel;

// The second card: the speech-model variant, live translation and the AI polish.
class SpeechModelCard : public SectionCard {
    Q_OBJECT

public:
    explicit SpeechModelCard(SettingsHubViewModel& model, QWidget* parent = nullptr);

    SwitchRow& translationSwitch() const { return *translation_; }
    SwitchRow& polishSwitch() const { return *polish_; }

private:
    struct ModelRow {
        OptionButton* button;
        SymbolLabel* mark;
        TextLabel* title;
    };

    QWidget* modelList();
    void render();

    // Held by reference, so the model must outlive the card.
    SettingsHubViewModel& model_;
    // Filled by modelList() in the order of WhisperModelVariant::allCases(), which render() uses
    // to match rows by index.
    std::vector<ModelRow> rows_;
    SwitchRow* translation_ = nullptr;
    SwitchRow* polish_ = nullptr;
};
