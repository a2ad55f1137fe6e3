#pragma once

#include "EllowmarchHub/Onboarding/SelectionCard.h"
#include "LocalInference/TranscriptionLanguage.h"

class TextLabel;

// One language of the language step: a mark (a symbol, or the language's code), its title,
// and below it "Recommended" when it is the proposed one, else its subtitle.
class LanguageCard : public SelectionCard {
    Q_OBJECT

public:
    // Without a symbol, the mark is the language's code in capitals.
    LanguageCard(const TranscriptionLanguage& language, const QString& title, const QString& subtitle,
                 const QString& symbol, bool isRecommended, QWidget* parent = nullptr);

    TranscriptionLanguage language() const { return language_; }
    QString secondLine() const;

private:
    TranscriptionLanguage language_;
    TextLabel* secondLine_;
};
