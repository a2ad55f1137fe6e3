#pragma once

#include <QDialog>
#include <optional>

class QLineEdit;
class QListWidget;

// A modal list of the installed applications, with their names and icons and a filter
// field, for choosing one to block. Gives the chosen application's .desktop file.
class ApplicationChooser : public QDialog {
    Q_OBJECT

public:
    explicit ApplicationChooser(QWidget* parent = nullptr);

    // Runs the dialog; none when it is cancelled.
    static std::optional<QString> choose(QWidget* parent);

    QListWidget& list() const { return *list_; }
    QLineEdit& filter() const { return *filter_; }
    std::optional<QString> chosenPath() const;

private:
    void applyFilter(const QString& text);

    QLineEdit* filter_;
    QListWidget* list_;
};
