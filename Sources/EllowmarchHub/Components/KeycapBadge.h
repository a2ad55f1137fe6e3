#pragma once

#include <QFont>
#include <QWidget>

// A keyboard key drawn as a small raised cap: the key's text on a soft gradient with a
// light top edge and a darker bottom edge, or in white on the accent when the key is the
// chosen one. The paddings grow with the text size (0.7 of it left and right, 0.35 above
// and below); the corner radius stays 6.
class KeycapBadge : public QWidget {
    Q_OBJECT

public:
    explicit KeycapBadge(QString keyText, double size = 13, bool isHighlighted = false, QWidget* parent = nullptr);

    QString keyText() const { return keyText_; }
    void setKeyText(const QString& text);
    bool isHighlighted() const { return isHighlighted_; }
    void setHighlighted(bool highlighted);

    QSizeF idealSize() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString keyText_;
    double size_;
    bool isHighlighted_;
    QFont font_;
};
