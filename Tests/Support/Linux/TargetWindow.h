#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <QTest>

// The program in front: its own process, window and fields (DictationTargetWindow/main.cpp).
// Waiting for it runs this process's event loop, never blocks it: this process may serve
// the clipboard the program reads.
class TargetWindow {
public:
    enum class Accessibility {
        alwaysOn,          // the program's widgets are on the accessibility bus in any case
        asTheDesktopSwitch // only when the desktop's accessibility support was on at its start
    };

    explicit TargetWindow(Accessibility accessibility = Accessibility::alwaysOn)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        if (accessibility == Accessibility::alwaysOn)
            environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        environment.insert("QT_QPA_PLATFORM", "xcb");
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            while (process_.canReadLine())
                lines_ << QString::fromUtf8(process_.readLine()).chopped(1);
        });
        process_.start(ELLOWMARCH_TARGET_WINDOW);
        EXPECT_TRUE(QTest::qWaitFor([this] { return lines_.contains("ready"); })) << "the target window did not start";
    }

    ~TargetWindow()
    {
        process_.write("quit\n");
        if (!QTest::qWaitFor([this] { return process_.state() == QProcess::NotRunning; }, 3000))
            process_.kill();
        process_.waitForFinished(1000);
    }

    TargetWindow(const TargetWindow&) = delete;
    TargetWindow& operator=(const TargetWindow&) = delete;

    void command(const QString& line)
    {
        const qsizetype answered = lines_.count("ok");
        process_.write((line + '\n').toUtf8());
        EXPECT_TRUE(QTest::qWaitFor([&] { return lines_.count("ok") > answered; })) << line.toStdString();
    }

    // The plain field's content as last reported.
    QString plainText() const
    {
        for (auto line = lines_.crbegin(); line != lines_.crend(); ++line) {
            if (line->startsWith("text "))
                return line->mid(5);
        }
        return {};
    }

    qint64 processId() const { return process_.processId(); }

private:
    QProcess process_;
    QStringList lines_;
};
