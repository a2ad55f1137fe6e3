#pragma once

#include <QPoint>
#include <QWidget>

typedef struct _XDisplay Display;

// The tests' own connection to the X server: asks who has the keyboard focus and how a
// window is managed, moves and clicks the real pointer through XTest, and poses as a
// compositing manager. What it claimed is given back when it is destroyed.
class X11TestClient {
public:
    X11TestClient();
    ~X11TestClient();

    bool isConnected() const { return display_ != nullptr; }

    // The top-level window that holds the input focus (0 for none or the root).
    WId focusedTopLevel() const;
    bool isOverrideRedirect(WId window) const;

    void movePointer(QPoint global);
    void pressButton();
    void releaseButton();

    // Announces a compositing manager the way one does: by owning _NET_WM_CM_S0.
    void claimCompositingSelection();
    void releaseCompositingSelection();

private:
    WId topLevelOf(WId window) const;

    Display* display_ = nullptr;
    unsigned long selectionOwner_ = 0;
};
