#pragma once

#include <QString>

// One value put into a log message. Numbers and Booleans are shown; strings are stored
// as "<private>" unless marked public with LogArgument::visible.
class LogArgument {
public:
    LogArgument(int value) : text_(QString::number(value)) {}
    LogArgument(unsigned value) : text_(QString::number(value)) {}
    LogArgument(long value) : text_(QString::number(value)) {}
    LogArgument(long long value) : text_(QString::number(value)) {}
    LogArgument(unsigned long value) : text_(QString::number(value)) {}
    LogArgument(unsigned long long value) : text_(QString::number(value)) {}
    LogArgument(double value) : text_(QString::number(value)) {}
    LogArgument(bool value) : text_(value ? QStringLiteral("true") : QStringLiteral("false")) {}
    LogArgument(const QString& value) : text_(value), private_(true) {}
    LogArgument(const char* value) : LogArgument(QString::fromUtf8(value)) {}

    static LogArgument visible(const QString& value);

    QString stored() const { return private_ ? QStringLiteral("<private>") : text_; }

private:
    LogArgument() = default;
    QString text_;
    bool private_ = false;
};
