#pragma once

#include "Base/RawValueEnum.h"

struct CustomShortcutModel;

struct ScratchpadShortcutOptionCases {
    enum Value { controlOptionS, optionShiftS, commandShiftS, optionS, none };
    static constexpr RawValueCase<Value> cases[] = {
        {controlOptionS, "controlOptionS"},
        {optionShiftS, "optionShiftS"},
        {commandShiftS, "commandShiftS"},
        {optionS, "optionS"},
        {none, "none"},
    };
};

// The scratchpad shortcut as earlier versions stored it: one of five fixed choices, stored
// as its case name.
class ScratchpadShortcutOption : public RawValueEnum<ScratchpadShortcutOption, ScratchpadShortcutOptionCases> {
public:
    using RawValueEnum::RawValueEnum;

    CustomShortcutModel toCustomShortcut() const;
};
