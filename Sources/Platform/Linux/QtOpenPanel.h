#pragma once

#include "Platform/OpenPanel.h"

// The open panel as Qt's file dialog, for one existing file.
class QtOpenPanel final : public OpenPanel {
public:
    std::optional<QString> run(const Options& options) override;
};
