#pragma once

#include "Platform/Alerts.h"

// Alerts as Qt message boxes, every label in plain text and the detailed text shown open.
class QtAlerts final : public Alerts {
public:
    int runModal(const Alert& alert) override;
};
