#pragma once

#include <QKeySequence>

// A menu item's key equivalent: the key's character and a modifier mask in EventFlags bits,
// Command being Ctrl, Control being Meta and Option being Alt.
namespace KeyEquivalent {

// Empty for an empty character.
QKeySequence sequence(const QString& character, quint64 modifierMask);

} // namespace KeyEquivalent
