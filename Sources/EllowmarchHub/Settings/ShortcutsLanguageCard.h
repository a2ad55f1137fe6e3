#pragma once

#include "EllowmarchHub/Settings/SectionCard.h"

#include <vector>

class OptionButton;
class QComboBox;
class SettingsHubViewModel;
class ShortcutRecorderButton;
class SymbolButton;
class TextLabel;
class UserDefaults;

// The first card: the push-to-talk key, the scratchpad shortcut's recorder and the spoken
// language (automatic detection, or one language from the picker).
class ShortcutsLanguageCard : public SectionCard {
    Q_OBJECT

public:
    ShortcutsLanguageCard(SettingsHubViewModel& model, UserDefaults& defaults, QWidget* parent = nullptr);

    QComboBox& languagePicker() const { return *picker_; }
    OptionButton& triggerButton(const QString& rawValue) const;
    // Whether the key's button carries the check mark.
    bool marksTriggerKey(const QString& rawValue) const;
    ShortcutRecorderButton& recorder() const { return *recorder_; }

private:
    struct TriggerButton {
        QString rawValue;
        OptionButton* button;
        class KeycapBadge* keycap;
        TextLabel* label;
        QWidget* mark;
    };

    // One of the three keys' raw values.
    const TriggerButton& triggerEntry(const QString& rawValue) const;
    QWidget* triggerSection();
    QWidget* scratchpadSection(UserDefaults& defaults);
    QWidget* languageSection();
    void fillPicker();
    void render();

    SettingsHubViewModel& model_;
    std::vector<TriggerButton> triggerButtons_;
    ShortcutRecorderButton* recorder_ = nullptr;
    OptionButton* autoButton_ = nullptr;
    SymbolButton* autoTag_ = nullptr;
    TextLabel* autoLabel_ = nullptr;
    QWidget* autoMark_ = nullptr;
    QComboBox* picker_ = nullptr;
};
