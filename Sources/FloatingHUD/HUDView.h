#pragma once

#include "FloatingHUD/HUDRow.h"
#include "FloatingHUD/HUDRowLook.h"
#include "FloatingHUD/Spring.h"
#include "FloatingHUD/WaveformBarsView.h"

#include <QElapsedTimer>
#include <QMargins>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>
#include <array>
#include <optional>

class HUDViewModel;

// The panel's content: the row of the view model's state, centred, usually in a capsule.
// Redraws on every change of the state or of the quick-copy look: a new kind of state
// fades in over the old one, level parts ease to their new sizes. Its buttons act on
// release and never take the keyboard focus; a press anywhere else is left to the window,
// which drags the panel. It draws in the desktop's appearance (DesktopAppearance) and
// repaints when that changes.
class HUDView : public QWidget {
    Q_OBJECT

public:
    explicit HUDView(HUDViewModel& viewModel, QWidget* parent = nullptr);

    const HUDRow& row() const { return row_; }
    // The ideal size of what the view draws, without the shadow margins; a larger view
    // centres it.
    QSizeF idealSize() const { return row_.size; }
    QSize sizeHint() const override;
    // Whether the row of the current kind of state has finished fading in.
    bool hasArrived() const { return arrival_.isSettled(); }
    // The outline of what is drawn (capsule or dot) in the view's coordinates.
    QPainterPath shape() const;
    // With a compositor the capsule is see-through and casts a shadow into the view's
    // margins, around the content; without one nothing behind the panel can show, so the
    // capsule is filled solidly and the view has no margins.
    void setTranslucent(bool translucent);
    static constexpr QMargins shadowMargins{12, 6, 12, 18};

signals:
    // The row was made again for a new state or look; its shape may have changed.
    void rowChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void retarget(bool ease);
    void updateAnimation();
    void tick();
    HUDRowLook liveLook() const;
    QPointF origin(const HUDRow& row) const;
    const HUDRowPart* buttonAt(QPointF position) const;
    void activate(HUDRowPart::Kind button);

    HUDViewModel& viewModel_;
    HUDRow row_;
    size_t stateKind_ = 0;
    // The row of the previous kind of state while the new one fades in over it.
    HUDRow leavingRow_;
    bool translucent_ = false;
    std::optional<HUDRowPart::Kind> pressed_;

    Spring arrival_;
    Spring haloDiameter_;
    Spring haloOpacity_;
    std::array<Spring, WaveformBarsView::multipliers.size()> barHeights_;
    QTimer frameTimer_;
    QElapsedTimer clock_;
    qint64 lastTick_ = 0;
};
