#pragma once

// What the trigger key asks of the dictation.
enum class KeyAction { pushToTalkStart, pushToTalkEnd, pushToTalkCancel, handsFreeToggle };
