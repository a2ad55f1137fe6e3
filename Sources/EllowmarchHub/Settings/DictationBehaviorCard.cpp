/*
 * Shows four switches and keeps them in step with SettingsHubViewModel. A user's click runs from
 * the toggle to the model's setter; the model's signals run back to render, which reads the four
 * values again and sets the switches with their signals blocked. The card stores no state, so a
 * change made elsewhere and a change made here are shown by the same path.
 */
#include "EllowmarchHub/Settings/DictationBehaviorCard.h"

#include "EllowmarchHub/Kit/SwitchRow.h"
#include "EllowmarchHub/Kit/ToggleSwitch.h"
#include "EllowmarchHub/Settings/SettingsHubViewModel.h"
#include "SystemIntegration/EllowmarchL10n.h"

using namespace Qt::StringLiterals;

DictationBehaviorCard::DictationBehaviorCard(SettingsHubViewModel& model, QWidget* parent)
    : SectionCard(u"macwindow"_s, EllowmarchL10n::tr(u"HUD & Dictation Behavior"_s, u"HUD & Diktat-Verhalten"_s), 14, 1,
                  parent),
      model_(model),
      quickCopy_(new SwitchRow(
          EllowmarchL10n::tr(u"Show Quick-Copy Badge"_s, u"Quick-Copy Badge anzeigen"_s),
          EllowmarchL10n::tr(
              u"Default: Disabled. Displays a capsule for 8 seconds after insertion to re-copy dictation with 1 click."_s,
              u"Standard: Deaktiviert. Blendet nach dem Einfügen für 8 Sekunden eine Capsule ein, um den diktierten "
              u"Text "
              u"per 1-Klick erneut in die Zwischenablage zu kopieren."_s))),
      sound_(new SwitchRow(
          EllowmarchL10n::tr(u"Sound Feedback (Click & Pop)"_s, u"Akustisches Feedback (Klick & Pop)"_s),
          EllowmarchL10n::tr(u"Plays subtle system sounds on recording start and successful insertion."_s,
                             u"Spielt dezente Systemtöne bei Aufnahmestart und erfolgreicher Texteinfügung."_s))),
      dock_(new SwitchRow(
          EllowmarchL10n::tr(u"Show Ellowmarch in Taskbar"_s, u"Ellowmarch in der Taskleiste anzeigen"_s),
          EllowmarchL10n::tr(u"Default: Disabled (discreet system tray only). When enabled, Ellowmarch also appears in "
                             u"the taskbar and window switcher (Alt+Tab)."_s,
                             u"Standard: Deaktiviert (diskret nur in der Systemleiste). Bei Aktivierung erscheint "
                             u"Ellowmarch zusätzlich in der Taskleiste und im Fenster-Umschalter (Alt+Tab)."_s))),
      login_(new SwitchRow(
          EllowmarchL10n::tr(u"Launch at Login (Autostart)"_s, u"Beim Systemstart automatisch öffnen (Autostart)"_s),
          EllowmarchL10n::tr(u"Starts Ellowmarch silently in the background when you log in to your computer."_s,
                             u"Startet Ellowmarch beim Anmelden diskret im Hintergrund."_s)))
{
    addWidget(quickCopy_);
    addDivider();
    addWidget(sound_);
    addDivider();
    addWidget(dock_);
    addDivider();
    addWidget(login_);
    // The toggles are connected straight to the setters, so a click takes effect at once and there
    // is no apply step.
    connect(&quickCopy_->toggleSwitch(), &ToggleSwitch::toggled, &model_, &SettingsHubViewModel::setQuickCopyEnabled);
    connect(&sound_->toggleSwitch(), &ToggleSwitch::toggled, &model_, &SettingsHubViewModel::setSoundFeedbackEnabled);
    connect(&dock_->toggleSwitch(), &ToggleSwitch::toggled, &model_, &SettingsHubViewModel::setDockIconVisible);
    connect(&login_->toggleSwitch(), &ToggleSwitch::toggled, &model_, &SettingsHubViewModel::setLaunchAtLoginEnabled);
    // settingChanged carries a key, which render does not take: any reported setting refreshes all
    // four rows, and a row whose value is unchanged simply gets the same state again.
    connect(&model_, &SettingsHubViewModel::settingChanged, this, &DictationBehaviorCard::render);
    // Launch at login is not among the stored settings, so its changes come by a signal of their
    // own. The model sends it after a failed attempt as well, and the switch then returns to the
    // real state.
    connect(&model_, &SettingsHubViewModel::launchAtLoginChanged, this, &DictationBehaviorCard::render);
    render();
}

// Shows what is stored and what the system reports, without writing anything back.
void DictationBehaviorCard::render()
{
    const auto show = [](SwitchRow* row, bool on) {
        // setChecked would otherwise emit toggled and call the setter, turning a mere refresh into
        // a write. The blocker lasts until the lambda returns, so the user's next click is
        // reported again.
        const QSignalBlocker blocker(&row->toggleSwitch());
        row->toggleSwitch().setChecked(on);
    };
    show(quickCopy_, model_.isQuickCopyEnabled());
    show(sound_, model_.isSoundFeedbackEnabled());
    show(dock_, model_.isDockIconVisible());
    show(login_, model_.isLaunchAtLoginEnabled());
}
