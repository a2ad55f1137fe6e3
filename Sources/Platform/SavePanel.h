#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The dialog in which the user chooses where a file is saved. Main thread only.
class SavePanel {
public:
    struct Options {
        QString title;
        QString suggestedFileName;
        // The folder the panel opens in; empty for the panel's own choice.
        QString directory;
        // Name filters such as "Text files (*.txt)"; the first is preselected.
        QStringList nameFilters;
    };

    virtual ~SavePanel() = default;

    // Shows the panel modally; the chosen path, or none when the user cancelled.
    virtual std::optional<QString> run(const Options& options) = 0;

    static SavePanel& shared();
    static void setShared(SavePanel* panel);
};
