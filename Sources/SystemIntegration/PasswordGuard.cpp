#include "SystemIntegration/PasswordGuard.h"

#include "Platform/Accessibility.h"
#include "Base/Logger.h"

namespace PasswordGuard {
namespace {

const Logger& logger()
{
    static const Logger log(QStringLiteral("PasswordGuard"));
    return log;
}

} // namespace

bool isSecureFieldFocused()
{
    Accessibility& accessibility = Accessibility::shared();
    const auto focused = accessibility.focusedElement();
    if (!focused)
        return false;
    if (accessibility.stringAttribute(*focused, Accessibility::Attribute::Role) == Accessibility::secureTextFieldRole) {
        logger().error(QStringLiteral("Passwortfeld erkannt (Role: AXSecureTextField). Diktat blockiert!"));
        return true;
    }
    if (accessibility.stringAttribute(*focused, Accessibility::Attribute::Subrole)
        == Accessibility::secureTextFieldRole) {
        logger().error(QStringLiteral("Passwortfeld erkannt (Subrole: AXSecureTextField). Diktat blockiert!"));
        return true;
    }
    return false;
}

} // namespace PasswordGuard
