#include "EllowmarchHub/Kit/WheelGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>

namespace WheelGuard {
namespace {

class Filter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* combo = qobject_cast<QComboBox*>(watched);
        if (!combo)
            return false;
        // The application gives the wheel's focus before any filter sees the wheel.
        if (event->type() == QEvent::Polish && combo->focusPolicy() == Qt::WheelFocus)
            combo->setFocusPolicy(Qt::StrongFocus);
        if (event->type() != QEvent::Wheel || combo->hasFocus())
            return false;
        // Not accepted, the wheel goes on to the combo box's parents, up to the page that scrolls.
        event->ignore();
        return true;
    }
};

} // namespace

void install()
{
    qApp->installEventFilter(new Filter(qApp));
}

} // namespace WheelGuard
