#pragma once

#include "EllowmarchHub/Theme/ThemeColor.h"

#include <QAbstractButton>
#include <optional>

class QHBoxLayout;

// A button drawn as a rounded surface around a row of content (a key cap, texts, a mark):
// the settings' choice buttons, model rows and pills. The content widgets only draw; the
// whole surface takes the click. No hover or press effect of its own.
class OptionButton : public QAbstractButton {
    Q_OBJECT

public:
    struct Look {
        double radius = 8;
        // None: clear.
        std::optional<ThemeColor> fill = {};
        std::optional<ThemeColor> border = {};
        double borderWidth = 1;
    };

    // The row's spacing and the padding around it.
    OptionButton(int spacing, QMargins padding, QWidget* parent = nullptr);

    void setLook(const Look& look);
    // Appended to the row; it draws but takes no mouse events.
    void addContent(QWidget* widget, Qt::Alignment alignment = Qt::AlignVCenter);
    void addStretch();

signals:
    void hoveredChanged(bool hovered);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QHBoxLayout* row_;
    Look look_;
};
