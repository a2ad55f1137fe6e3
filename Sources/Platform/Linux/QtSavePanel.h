#pragma once

#include "Platform/SavePanel.h"

// The save panel as Qt's file dialog.
class QtSavePanel final : public SavePanel {
public:
    std::optional<QString> run(const Options& options) override;
};
