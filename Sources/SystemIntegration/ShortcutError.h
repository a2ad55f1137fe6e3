#pragma once

#include <QString>

// Why key monitoring could not run.
class ShortcutError {
public:
    enum class Kind { monitoringFailed, permissionDenied };

    static ShortcutError monitoringFailed(QString detail);
    static ShortcutError permissionDenied();

    Kind kind() const { return kind_; }
    QString detail() const { return detail_; }
    // In the user's language, chosen at every call.
    QString errorDescription() const;

private:
    ShortcutError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}
    Kind kind_;
    QString detail_;
};
