#pragma once

#include "EllowmarchHub/Settings/SectionCard.h"

class SettingsHubViewModel;
class SwitchRow;

// The third card: the quick-copy pill, sound feedback, the task-bar entry and starting at
// login.
class DictationBehaviorCard : public SectionCard {
    Q_OBJECT

public:
    explicit DictationBehaviorCard(SettingsHubViewModel& model, QWidget* parent = nullptr);

    SwitchRow& quickCopySwitch() const { return *quickCopy_; }
    SwitchRow& soundSwitch() const { return *sound_; }
    SwitchRow& dockSwitch() const { return *dock_; }
    SwitchRow& loginSwitch() const { return *login_; }

private:
    void render();

    SettingsHubViewModel& model_;
    SwitchRow* quickCopy_;
    SwitchRow* sound_;
    SwitchRow* dock_;
    SwitchRow* login_;
};
