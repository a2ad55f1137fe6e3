#pragma once

#include <QWidget>

#include <vector>

class OnboardingSettings;
class TriggerKeyCard;

// The wizard's fourth step: the key that starts a dictation, as three cards of which the
// stored one (or, while none is stored, the one that applies) is drawn as chosen, and two
// tips. A click stores the key and tells the dictation controller, which listens for it at
// once.
class TriggerKeyStepView : public QWidget {
    Q_OBJECT

public:
    explicit TriggerKeyStepView(OnboardingSettings& settings, QWidget* parent = nullptr);

    const std::vector<TriggerKeyCard*>& cards() const { return cards_; }

private:
    QWidget* cardsRow();
    static TriggerKeyCard* functionKeyCard();
    void showChoice();

    OnboardingSettings& settings_;
    std::vector<TriggerKeyCard*> cards_;
};
