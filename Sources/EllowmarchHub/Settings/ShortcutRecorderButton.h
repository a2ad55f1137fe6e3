#pragma once

#include "Base/NotificationCenter.h"

#include <QWidget>
#include <vector>

class KeycapBadge;
class OptionButton;
class ShortcutRecorderViewModel;
class SymbolButton;
class SymbolLabel;
class TextLabel;
class UserDefaults;
struct CustomShortcutModel;

// The recorder of the scratchpad shortcut: a pill that shows the shortcut and starts a
// recording when clicked, a button that switches the shortcut off, the recorder's hint, a
// warning when the system refused the shortcut, and four preset pills. It re-reads the
// stored shortcut whenever it is shown, follows the shortcut and registration
// announcements while shown, and ends a recording when it is hidden or the program loses
// the focus. Main thread.
class ShortcutRecorderButton : public QWidget {
    Q_OBJECT

public:
    explicit ShortcutRecorderButton(UserDefaults& defaults, QWidget* parent = nullptr);
    ~ShortcutRecorderButton() override;

    ShortcutRecorderViewModel& viewModel() const { return *viewModel_; }

    // What the control shows for its model's state.
    static bool showsDisableButton(const ShortcutRecorderViewModel& model);
    static bool showsWarning(const ShortcutRecorderViewModel& model);
    static bool isPresetSelected(const ShortcutRecorderViewModel& model, const CustomShortcutModel& preset);
    static QString warningText(const CustomShortcutModel& shortcut);
    static QString presetLabel(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render();
    void buildPresets(class QHBoxLayout& row);

    ShortcutRecorderViewModel* viewModel_;
    OptionButton* pill_;
    QWidget* recordingDot_;
    KeycapBadge* keycap_;
    SymbolLabel* disabledSymbol_;
    TextLabel* pillText_;
    SymbolButton* disableButton_;
    TextLabel* escapeHint_;
    TextLabel* hint_;
    QWidget* warning_;
    TextLabel* warningText_;
    std::vector<OptionButton*> presetPills_;
    std::vector<TextLabel*> presetTexts_;
    std::vector<NotificationCenter::ObserverId> observers_;
};
