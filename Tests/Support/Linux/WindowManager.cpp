#include "Support/Linux/WindowManager.h"

#include <QFile>
#include <QTest>

WindowManager::WindowManager()
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
}

WindowManager::~WindowManager()
{
    process_.kill();
    process_.waitForFinished();
}

bool WindowManager::start()
{
    const QString ready = folder_.filePath("ready");
    process_.start("openbox", {"--sm-disable", "--startup", "touch " + ready});
    if (!folder_.isValid() || !process_.waitForStarted())
        return false;
    return QTest::qWaitFor([&] { return QFile::exists(ready) || process_.state() == QProcess::NotRunning; }, 10000)
           && QFile::exists(ready);
}
