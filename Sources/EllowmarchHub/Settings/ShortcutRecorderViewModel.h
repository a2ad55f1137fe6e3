#pragma once

#include "SystemIntegration/CustomShortcutModel.h"

#include <QObject>
#include <optional>

class QKeyEvent;
class UserDefaults;

// The state behind the recorder of the scratchpad shortcut. While it records, it watches
// every key and mouse press the program receives (an event filter on the application) and
// holds one suspension of the global hot keys, so a press of a registered combination
// reaches the recorder instead of firing. A valid combination is stored through
// CustomShortcutModel::save, whose announcement makes the shell register it; the model
// then asks the hot-key centre whether the system refused it.
//
// Main thread. Ends a running recording when destroyed, so no filter outlives it and the
// suspension is always given back.
class ShortcutRecorderViewModel : public QObject {
    Q_OBJECT

public:
    explicit ShortcutRecorderViewModel(UserDefaults& defaults, QObject* parent = nullptr);
    ~ShortcutRecorderViewModel() override;

    bool isRecording() const { return isRecording_; }
    const CustomShortcutModel& currentShortcut() const { return currentShortcut_; }
    // The message of the last rejected key press.
    const std::optional<QString>& hintText() const { return hintText_; }
    bool isHovering() const { return isHovering_; }
    void setHovering(bool hovering);
    // False until the first refresh, and always for a switched-off shortcut.
    bool isRegistrationBlocked() const { return isRegistrationBlocked_; }

    void startRecording();
    void stopRecording();
    void applyPreset(const CustomShortcutModel& preset);
    void disableShortcut();
    // Reads the stored shortcut, then the registration state.
    void refresh();
    void refreshRegistrationState();

signals:
    // After any of the properties above changed.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handleKeyPress(const QKeyEvent& event);
    void apply(const CustomShortcutModel& shortcut);
    void setHint(std::optional<QString> hint);

    UserDefaults& defaults_;
    bool isRecording_ = false;
    CustomShortcutModel currentShortcut_;
    std::optional<QString> hintText_;
    bool isHovering_ = false;
    bool isRegistrationBlocked_ = false;
    bool isFilterInstalled_ = false;
    bool hasSuspendedHotKeys_ = false;
};
