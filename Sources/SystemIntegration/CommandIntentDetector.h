#pragma once

#include <QString>

// Decides whether a dictation spoken over a selection is an instruction to transform
// that selection ("fasse das zusammen", "translate this into English") or replacement text.
namespace CommandIntentDetector {

// Instructions of more words than this are never transformation instructions.
inline constexpr int maximumInstructionWords = 30;

// False when either text is empty after trimming or the instruction is too long; otherwise
// true when a leading imperative of one of eight languages or a circumfix pattern matches.
// The selection's content is not examined.
bool isTransformationCommand(const QString& instruction, const QString& selectedText);

} // namespace CommandIntentDetector
