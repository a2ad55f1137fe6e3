#pragma once

#include "EllowmarchHub/Hub/EllowmarchHubTab.h"

#include <QObject>

class QMainWindow;

// The hub window and the two facts its views share: the selected tab and whether the
// keyboard permission is granted. The window is made on the first showHub and kept for the
// rest of the process; closing it only hides it. Main thread only.
class EllowmarchHubController : public QObject {
    Q_OBJECT

public:
    // The program uses shared(); tests make their own. Reads the permission without asking.
    EllowmarchHubController();
    ~EllowmarchHubController() override;

    static EllowmarchHubController& shared();

    // Selects the tab and brings the hub to the front, making it first if needed.
    void showHub(EllowmarchHubTab tab);
    // Reads the permission again, never asking the user.
    void refreshPermissions();

    EllowmarchHubTab selectedTab() const { return selectedTab_; }
    void setSelectedTab(EllowmarchHubTab tab);
    bool hasAccessibility() const { return hasAccessibility_; }

    // None before the first showHub.
    QMainWindow* hubWindow() const { return window_; }

signals:
    void selectedTabChanged();
    void hasAccessibilityChanged();
    // Once, when the window has been made and before it is first shown: the place to give
    // it a menu bar.
    void hubWindowCreated(QMainWindow& window);

private:
    QMainWindow* makeWindow();

    QMainWindow* window_ = nullptr;
    EllowmarchHubTab selectedTab_ = EllowmarchHubTab::history;
    bool hasAccessibility_;
};
