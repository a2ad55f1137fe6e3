#pragma once

#include "EllowmarchHub/Settings/SectionCard.h"

// The fourth card: the two protections that are always on, stated without a switch.
class SecurityPrivacyCard : public SectionCard {
    Q_OBJECT

public:
    explicit SecurityPrivacyCard(QWidget* parent = nullptr);
};
