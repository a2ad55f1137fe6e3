#pragma once

#include <QString>
#include <optional>

// A snapshot of the application about to receive dictated text. A plain value: nothing in
// it refers back to the application.
struct DeepContext {
    // The frontmost application's name; "Unbekannt" when there is none or it has no name.
    QString appName;
    std::optional<QString> bundleId;
    // The title of the window that holds the focused element.
    std::optional<QString> windowTitle;
    // The focused element's selection exactly as it reads, present only when it holds a
    // character other than white space and line breaks.
    std::optional<QString> selectedText;
    // A selection with visible content: the dictation may be an instruction to edit it.
    bool isCommandModeCandidate = false;

    bool operator==(const DeepContext&) const = default;
};
