#pragma once

#include "EllowmarchHub/Theme/ThemeColor.h"

#include <QFont>
#include <QWidget>

class QTextLayout;

// A text in a font and a colour of the theme: on one line, or wrapped at word boundaries
// with extra space between the lines and, if asked, at most a number of lines, the last
// one elided. A wrapping label reports its height for a width, so layouts grow it as its
// text needs.
class TextLabel : public QWidget {
    Q_OBJECT

public:
    TextLabel(QString text, QFont font, ThemeColor colour, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    ThemeColor color() const { return colour_; }
    void setColor(const ThemeColor& colour);
    void setFont(const QFont& font);
    void setWordWrap(bool wrap);
    // Added below every line but the last.
    void setExtraLineSpacing(double spacing);
    // 0: no limit.
    void setMaximumLineCount(int lines);
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The lines for a width, with their text elided where the line limit cuts it.
    struct Line {
        QString text;
        double top = 0;
        double width = 0;
    };
    std::vector<Line> lines(double width) const;
    double lineHeight() const;
    void changed();

    QString text_;
    QFont font_;
    ThemeColor colour_;
    bool wrap_ = false;
    double extraLineSpacing_ = 0;
    int maximumLines_ = 0;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};
