/*
 * Turns a key's character and a modifier mask into a Qt shortcut by mapping mask bits to Qt
 * modifiers and joining them with the key's code. "z" with command and shift gives Ctrl+Shift+Z.
 */
#include "EllowmarchApp/KeyEquivalent.h"

#include "Platform/EventFlags.h"

namespace KeyEquivalent {

QKeySequence sequence(const QString& character, quint64 modifierMask)
{
    if (character.isEmpty())
        return {};
    // Mask bits other than these four have no effect.
    Qt::KeyboardModifiers modifiers;
    if (modifierMask & EventFlags::command)
        modifiers |= Qt::ControlModifier;
    if (modifierMask & EventFlags::control)
        modifiers |= Qt::MetaModifier;
    if (modifierMask & EventFlags::option)
        modifiers |= Qt::AltModifier;
    if (modifierMask & EventFlags::shift)
        modifiers |= Qt::ShiftModifier;
    // Qt names the keys of printable characters by their upper-case letter.
    const auto key = static_cast<Qt::Key>(character.toUpper().at(0).unicode());
    return QKeySequence(QKeyCombination(modifiers, key));
}

} // namespace KeyEquivalent
