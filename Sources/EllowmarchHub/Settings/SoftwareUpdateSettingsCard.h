#pragma once

#include "EllowmarchHub/Settings/SectionCard.h"

class SymbolButton;
class UpdateManager;

// The software-update card: the running version, how updates arrive, and a button that
// asks the update manager for a check at once. Every window of the check is the manager's.
class SoftwareUpdateSettingsCard : public SectionCard {
    Q_OBJECT

public:
    explicit SoftwareUpdateSettingsCard(UpdateManager& updateManager, QWidget* parent = nullptr);

    SymbolButton& checkButton() const { return *checkButton_; }

    // "v" and the version, or "Development Build" for a build without one.
    static QString appVersionLabel(const QString& version);
    // How updates reach this program: signed, and checked daily or not at all.
    static QString explanation(bool checksDaily);

private:
    SymbolButton* checkButton_;
};
