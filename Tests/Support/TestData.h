#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

namespace TestData {

// The shared test data lies beside the project; tests that need it skip without it.
inline QString path(const QString& relative)
{
    return QDir::cleanPath(QStringLiteral(ELLOWMARCH_TESTDATA_DIR) + QLatin1Char('/') + relative);
}

inline bool exists(const QString& relative)
{
    return QFileInfo::exists(path(relative));
}

} // namespace TestData

#define ELLOWMARCH_REQUIRE_TESTDATA(relative)                                                                          \
    do {                                                                                                               \
        if (!TestData::exists(relative))                                                                               \
            GTEST_SKIP() << "shared test data absent: " << qPrintable(QString(relative));                              \
    } while (false)
