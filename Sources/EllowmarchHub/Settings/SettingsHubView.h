#pragma once

#include <QScrollArea>

class SettingsHubViewModel;
class UserDefaults;

// The settings tab: one scrolling page with a title and a column of cards. There is no save
// step: every control stores its setting the moment it changes, and a setting changed
// elsewhere shows at once. The hub builds a new one each time the tab is selected.
class SettingsHubView : public QScrollArea {
    Q_OBJECT

public:
    // On the standard user defaults, the program's speech engine and blocklist.
    explicit SettingsHubView(QWidget* parent = nullptr);

    SettingsHubViewModel& viewModel() const { return *viewModel_; }

signals:
    // The setup-assistant card's button: open the onboarding again.
    void setupAssistantRequested();

private:
    SettingsHubViewModel* viewModel_;
};
