// A window that receives dictated text in the real-component tests: a plain field and a
// password field. Commands arrive on standard input, one a line: "plain <text>" fills the
// plain field, selects its last word and focuses it; "password" focuses the password
// field; "crowd <n>" puts n labels before the fields, more elements than a search of the
// window visits; "quit". Every change of the plain field is reported as "text <content>", and
// each command is answered with "ok" once it took effect.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

void say(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Brings the window forward as a click on it would. Qt's own request carries the last time this
// process heard from the X server, and the server ignores it when a window of another program
// took the keyboard later. The round trip after it makes sure the server has moved the focus
// before the command is answered, so keys the test sends next reach this window.
void activate(QWidget& window)
{
    window.activateWindow();
    xcb_connection_t* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_set_input_focus(x11, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window.winId()), XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(x11, xcb_get_input_focus(x11), nullptr));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Dictation Target"));
    auto* layout = new QVBoxLayout(&window);
    auto* crowd = new QWidget;
    auto* scrollArea = new QScrollArea;
    scrollArea->setWidget(crowd);
    layout->addWidget(scrollArea);
    auto* plain = new QLineEdit;
    plain->setAccessibleName(QStringLiteral("Message"));
    auto* password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    password->setAccessibleName(QStringLiteral("Password"));
    layout->addWidget(plain);
    layout->addWidget(password);
    QObject::connect(plain, &QLineEdit::textChanged, [](const QString& text) { say(QStringLiteral("text ") + text); });

    window.show();
    window.activateWindow();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t size = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (size <= 0) {
            app.quit();
            return;
        }
        for (const QString& line : QString::fromUtf8(buffer, size).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            activate(window);
            if (line.startsWith(QLatin1String("plain"))) {
                plain->setText(line.mid(6));
                plain->setFocus();
                const qsizetype lastSpace = plain->text().lastIndexOf(QLatin1Char(' '));
                plain->setSelection(int(lastSpace + 1), int(plain->text().size() - lastSpace - 1));
            } else if (line.startsWith(QLatin1String("crowd"))) {
                // Placed by hand: a layout of thousands of widgets takes many seconds.
                const int count = line.mid(6).toInt();
                crowd->resize(200, 20 * count);
                for (int i = 0; i < count; ++i) {
                    auto* label = new QLabel(QString::number(i), crowd);
                    label->setGeometry(0, 20 * i, 200, 20);
                    label->show();
                }
            } else if (line == QLatin1String("password")) {
                password->setFocus();
            } else if (line == QLatin1String("quit")) {
                app.quit();
            }
            say(QStringLiteral("ok"));
        }
    });
    say(QStringLiteral("ready"));
    return app.exec();
}
