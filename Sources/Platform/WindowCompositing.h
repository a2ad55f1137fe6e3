#pragma once

// Whether the desktop composites windows: only while a compositing manager runs do
// translucent windows show what lies behind them and does a window's opacity take effect.
class WindowCompositing {
public:
    virtual ~WindowCompositing() = default;
    virtual bool isActive() const = 0;
};
