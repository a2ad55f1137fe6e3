#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The dialog in which the user chooses one existing file to open. Main thread only.
class OpenPanel {
public:
    struct Options {
        QString title;
        // The folder the panel opens in; empty for the panel's own choice.
        QString directory;
        // Name filters such as "Audio (*.mp3 *.wav)"; the first is preselected.
        QStringList nameFilters;
    };

    virtual ~OpenPanel() = default;

    // Shows the panel modally; the chosen file, or none when the user cancelled.
    virtual std::optional<QString> run(const Options& options) = 0;

    static OpenPanel& shared();
    static void setShared(OpenPanel* panel);
};
