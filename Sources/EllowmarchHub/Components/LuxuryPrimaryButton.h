#pragma once

#include "EllowmarchHub/Kit/SymbolButton.h"

#include <functional>

// The prominent action button: the title (14 semibold), then the symbol when one is given,
// dark on a light appearance and light on a dark one, with a soft shadow.
class LuxuryPrimaryButton : public SymbolButton {
    Q_OBJECT

public:
    LuxuryPrimaryButton(const QString& title, const QString& icon = {}, std::function<void()> action = {},
                        QWidget* parent = nullptr);
};
