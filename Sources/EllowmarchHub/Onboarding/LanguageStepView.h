#pragma once

#include <QWidget>

#include <vector>

class LanguageCard;
class OnboardingSettings;
class QComboBox;

// The wizard's third step: the language the user dictates in, as automatic detection, one
// of up to three languages proposed from the preferred languages, or any other from a
// picker. A choice is stored and handed to the speech engine at once. The cards and the
// picker follow the stored setting, also when it changes elsewhere.
class LanguageStepView : public QWidget {
    Q_OBJECT

public:
    explicit LanguageStepView(OnboardingSettings& settings, QWidget* parent = nullptr);

    const std::vector<LanguageCard*>& cards() const { return cards_; }
    QComboBox& picker() const { return *picker_; }

private:
    QWidget* cardsRow();
    QWidget* pickerRow();
    void showChoice();

    OnboardingSettings& settings_;
    std::vector<LanguageCard*> cards_;
    QComboBox* picker_ = nullptr;
};
