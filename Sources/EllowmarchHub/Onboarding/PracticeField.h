#pragma once

#include <QWidget>

class QPlainTextEdit;
class TextLabel;

// The test step's practice field: a plain-text editor on a card, with a placeholder over it
// while it is empty. The outline is thin while empty and turns to the primary text colour,
// thicker, once it holds text. The placeholder lets clicks through to the editor.
class PracticeField : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize size{640, 120};

    explicit PracticeField(QWidget* parent = nullptr);

    QString text() const;
    // Replaces the text without telling textEdited.
    void setText(const QString& text);
    void setPlaceholder(const QString& placeholder);
    QString placeholder() const;
    bool showsPlaceholder() const;
    QPlainTextEdit& editor() const { return *editor_; }

signals:
    // The user's own typing.
    void textEdited(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void textChanged();

    QPlainTextEdit* editor_;
    TextLabel* placeholder_;
    bool settingText_ = false;
};
