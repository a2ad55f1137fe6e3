/*
 * Turns key events into a stored shortcut. startRecording() suspends the hot keys and installs the
 * event filter, which hands key presses to handleKeyPress() to cancel, clear, reject with a hint
 * or accept. Recorded, preset and cleared shortcuts all end in apply(). stopRecording() precedes
 * it on each of these paths, so the hot keys are resumed before the new shortcut is saved.
 */
#include "EllowmarchHub/Settings/ShortcutRecorderViewModel.h"

#include "Base/UserDefaults.h"
#include "Platform/KeyCodeTable.h"
#include "SystemIntegration/GlobalHotKeyCenter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// X key codes run from 8 to 255 and go through the table. Others are offset by extendedBase: 300
// becomes extendedBase + 300, where the cast to quint8 would have cut it to 44.
MacKeyCode macKeyCode(const QKeyEvent& event)
{
    const quint32 scanCode = event.nativeScanCode();
    if (scanCode < 8 || scanCode > 255)
        return MacKeyCode(KeyCodeTable::extendedBase + scanCode);
    return KeyCodeTable::toMac(XKeyCode(static_cast<quint8>(scanCode)));
}

// Flags outside these four, such as Qt::KeypadModifier, do not count as held modifiers.
bool holdsShortcutModifier(const QKeyEvent& event)
{
    return event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

} // namespace

ShortcutRecorderViewModel::ShortcutRecorderViewModel(UserDefaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults), currentShortcut_(CustomShortcutModel::loadCurrent(defaults))
{
}

ShortcutRecorderViewModel::~ShortcutRecorderViewModel()
{
    stopRecording();
}

void ShortcutRecorderViewModel::setHovering(bool hovering)
{
    if (isHovering_ == hovering)
        return;
    isHovering_ = hovering;
    emit changed();
}

void ShortcutRecorderViewModel::startRecording()
{
    // Gives back a suspension still held from a running recording, so suspendAll() and resumeAll()
    // stay paired when this is called twice.
    stopRecording();
    isRecording_ = true;
    hintText_.reset();
    GlobalHotKeyCenter::shared().suspendAll();
    hasSuspendedHotKeys_ = true;
    QCoreApplication::instance()->installEventFilter(this);
    isFilterInstalled_ = true;
    emit changed();
}

// Each flag guards its own step, so a call without a recording does nothing and emits nothing.
// changed comes last, when the filter is gone and the hot keys are back.
void ShortcutRecorderViewModel::stopRecording()
{
    const bool wasRecording = isRecording_;
    isRecording_ = false;
    if (isFilterInstalled_) {
        QCoreApplication::instance()->removeEventFilter(this);
        isFilterInstalled_ = false;
    }
    if (hasSuspendedHotKeys_) {
        // Cleared before the call, so that a nested stopRecording() could not resume a second
        // time.
        hasSuspendedHotKeys_ = false;
        GlobalHotKeyCenter::shared().resumeAll();
    }
    if (wasRecording)
        emit changed();
}

void ShortcutRecorderViewModel::applyPreset(const CustomShortcutModel& preset)
{
    stopRecording();
    apply(preset);
}

void ShortcutRecorderViewModel::disableShortcut()
{
    stopRecording();
    apply(CustomShortcutModel::disabled());
}

void ShortcutRecorderViewModel::refresh()
{
    currentShortcut_ = CustomShortcutModel::loadCurrent(defaults_);
    refreshRegistrationState();
}

// A switched-off shortcut yields false without asking the centre. changed is emitted even for an
// equal result, because refresh() and apply() rely on it to announce the new shortcut.
void ShortcutRecorderViewModel::refreshRegistrationState()
{
    isRegistrationBlocked_ = currentShortcut_.isEnabled
                             && GlobalHotKeyCenter::shared().isRegistrationBlocked(currentShortcut_.keyCode,
                                                                                   currentShortcut_.carbonModifiers);
    emit changed();
}

// Every key press ends here while recording, none reaches the focused control; a shortcut
// override is taken too, so no menu or window shortcut (Quit included) fires meanwhile.
// Mouse presses end the recording and go on to their target.
bool ShortcutRecorderViewModel::eventFilter(QObject* watched, QEvent* event)
{
    if (!isRecording_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride: event->accept(); return true;
    case QEvent::KeyPress: handleKeyPress(static_cast<const QKeyEvent&>(*event)); return true;
    case QEvent::KeyRelease: return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto button = static_cast<const QMouseEvent*>(event)->button();
        // Other buttons, such as the middle one, leave the recording running.
        if (button == Qt::LeftButton || button == Qt::RightButton)
            stopRecording();
        return false;
    }
    default: return QObject::eventFilter(watched, event);
    }
}

void ShortcutRecorderViewModel::handleKeyPress(const QKeyEvent& event)
{
    if (CustomShortcutModel::isModifierKeyPress(event))
        return;
    const MacKeyCode key = macKeyCode(event);
    if (key == MacKeyCode::escape) {
        stopRecording();
        return;
    }
    // Only a bare delete key clears. With a modifier held, as in Ctrl+Backspace, the press goes on
    // to be examined as a shortcut.
    if ((key == MacKeyCode::deleteBackward || key == MacKeyCode::deleteForward) && !holdsShortcutModifier(event)) {
        stopRecording();
        apply(CustomShortcutModel::disabled());
        return;
    }
    const auto shortcut = CustomShortcutModel::from(event);
    // Both rejections below leave the recording running, so the next key press is a fresh try.
    if (!shortcut) {
        setHint(CustomShortcutModel::ValidationIssue(CustomShortcutModel::ValidationIssue::missingPrimaryModifier)
                    .message());
        return;
    }
    if (const auto issue = shortcut->validationIssue()) {
        setHint(issue->message());
        return;
    }
    stopRecording();
    apply(*shortcut);
}

// Saving comes first, since its announcement gets the shortcut registered; the query at the end
// then concerns the new shortcut, and its changed covers every field set here.
void ShortcutRecorderViewModel::apply(const CustomShortcutModel& shortcut)
{
    shortcut.save(defaults_);
    currentShortcut_ = shortcut;
    hintText_.reset();
    refreshRegistrationState();
}

void ShortcutRecorderViewModel::setHint(std::optional<QString> hint)
{
    hintText_ = std::move(hint);
    emit changed();
}
