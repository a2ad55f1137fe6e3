#pragma once

#include <QString>

// What one of the program's own URLs asks for.
struct UrlCommand {
    enum class Action {
        // Starts a hands-free dictation, or ends the running recording.
        toggleDictation,
        showHub,
        toggleScratchpad,
        // The onboarding, also after it was completed.
        showOnboarding,
    };

    Action action = Action::showHub;
    // For showHub: the raw value of the tab to show, always one of the hub's tabs.
    QString hubTab;

    bool operator==(const UrlCommand&) const = default;
};
