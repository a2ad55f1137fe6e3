#pragma once

#include "EllowmarchHub/Onboarding/SelectionCard.h"

class KeycapBadge;
class TextLabel;

// One trigger key of the trigger-key step: its key cap, label, subtitle and description.
// The chosen card lights its key cap and draws its subtitle in the accent.
class TriggerKeyCard : public SelectionCard {
    Q_OBJECT

public:
    TriggerKeyCard(const QString& key, const QString& label, const QString& subtitle, const QString& desc,
                   QWidget* parent = nullptr);

    // The raw value stored for this key.
    QString key() const { return key_; }
    const KeycapBadge& keycap() const { return *keycap_; }

    void setSelected(bool selected) override;
    // A key that cannot be chosen has its name drawn like its other texts.
    void setChoosable(bool choosable) override;

private:
    QString key_;
    KeycapBadge* keycap_;
    TextLabel* label_;
    TextLabel* subtitle_;
};
