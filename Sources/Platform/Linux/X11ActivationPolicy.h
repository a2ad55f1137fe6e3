#pragma once

#include "Platform/ActivationPolicy.h"

#include <QObject>

class QWindow;

// The activation policy on X11: an accessory program's top-level windows carry
// _NET_WM_STATE_SKIP_TASKBAR, so task bars and window switchers leave them out. Windows
// shown later get the state before they are mapped; mapped windows are changed through the
// window manager.
class X11ActivationPolicy : public QObject, public ActivationPolicy {
    Q_OBJECT

public:
    X11ActivationPolicy();
    ~X11ActivationPolicy() override;

    Policy policy() const override { return policy_; }
    void setPolicy(Policy policy) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(QWindow& window, bool mapped) const;

    Policy policy_ = Policy::regular;
};
