#pragma once

#include "Base/RawValueEnum.h"

struct EllowmarchHubTabCases {
    enum Value { history, dictionary, customModes, scratchpad, fileTranscriber, settings };
    static constexpr RawValueCase<Value> cases[] = {
        {history, "history"},       {dictionary, "dictionary"},           {customModes, "customModes"},
        {scratchpad, "scratchpad"}, {fileTranscriber, "fileTranscriber"}, {settings, "settings"},
    };
};

// The six tabs of the hub, in the sidebar's order. The raw values are the names the
// program's URLs use for them.
class EllowmarchHubTab : public RawValueEnum<EllowmarchHubTab, EllowmarchHubTabCases> {
public:
    using RawValueEnum::RawValueEnum;

    QString id() const { return rawValue(); }
    // In the interface language, chosen at every call.
    QString title() const;
    // A symbol name of SymbolIcon.
    QString iconName() const;
};
