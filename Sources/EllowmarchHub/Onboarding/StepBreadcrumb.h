#pragma once

#include "EllowmarchHub/Onboarding/BreadcrumbState.h"

#include <QWidget>

// One step's name in the wizard's header: bold and underlined while its step is shown,
// slightly dimmed for the steps before it, dimmed more for those after. Not a control.
class StepBreadcrumb : public QWidget {
    Q_OBJECT

public:
    explicit StepBreadcrumb(QString title, QWidget* parent = nullptr);

    QString title() const { return title_; }
    BreadcrumbState state() const { return state_; }
    void setState(BreadcrumbState state);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font() const;

    QString title_;
    BreadcrumbState state_ = BreadcrumbState::later;
};
