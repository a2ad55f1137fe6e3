#pragma once

#include "EllowmarchHub/Kit/CardFrame.h"

class ModelStatusManager;
class TextLabel;

// The speech model's state in the wizard's header, followed live: a green dot and
// "100% Offline (CPU)" once the model is ready, else an orange dot and the short status.
class ModelStatusBadge : public CardFrame {
    Q_OBJECT

public:
    explicit ModelStatusBadge(ModelStatusManager& modelStatus, QWidget* parent = nullptr);

    QString text() const;

private:
    void showStatus();

    ModelStatusManager& modelStatus_;
    CardFrame* dot_;
    TextLabel* label_;
};
