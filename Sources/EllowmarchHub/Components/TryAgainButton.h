#pragma once

#include "EllowmarchHub/Kit/SymbolButton.h"

// The action beside a speech model that failed to download or load: prepares the model the
// settings hold as chosen again (SpeechEngineControl::retryModel). The engine's status shows
// what follows.
class TryAgainButton : public SymbolButton {
    Q_OBJECT

public:
    explicit TryAgainButton(int fontSize, QWidget* parent = nullptr);
};
