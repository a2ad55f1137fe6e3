/*
 * Wraps the content widget in a top-level window of fixed size that can be closed and minimised
 * but not resized. The layout has no margins, so the content fills the window and takes its
 * presses first. A close is accepted at once and then reported through closing().
 */
#include "EllowmarchHub/Onboarding/OnboardingWindow.h"

#include "EllowmarchHub/Theme/ThemedWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

OnboardingWindow::OnboardingWindow(QWidget* content)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
{
    setWindowTitle(QStringLiteral("Ellowmarch"));
    setFixedSize(contentSize);
    ThemedWindow::follow(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
}

void OnboardingWindow::centreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the window stays where it is.
    if (!screen)
        return;
    // The frame includes the title bar, and move() places the frame too, so the whole window is
    // centred in the area that panels and taskbars leave free.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void OnboardingWindow::bringToFront()
{
    show();
    raise();
    activateWindow();
}

void OnboardingWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit closing();
}

// Presses that no control took land here: the window follows the pointer, as if its title
// bar were dragged.
void OnboardingWindow::mousePressEvent(QMouseEvent* event)
{
    // The window handle is null until the native window has been created.
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
}
