#include "EllowmarchApp/Routing/UrlRouter.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <optional>

// Reads any text as one of the program's own URLs. What it gives is ignored or a command
// whose tab, when it names one, is one of the hub's tabs; a text longer than the limit is
// ignored; and the scheme reads the same in any letter case.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<UrlCommand> command = UrlRouter::route(text);
    if (command) {
        const bool showsHub = command->action == UrlCommand::Action::showHub;
        if (text.size() > UrlRouter::maximumLength || showsHub != UrlRouter::hubTabs().contains(command->hubTab)
            || (!showsHub && !command->hubTab.isEmpty()))
            std::abort();
    }
    if (text.startsWith(UrlRouter::scheme + u':', Qt::CaseInsensitive)) {
        QString upper = text;
        upper.replace(0, UrlRouter::scheme.size(), UrlRouter::scheme.toUpper());
        if (UrlRouter::route(upper) != command)
            std::abort();
    }
    return 0;
}
