/*
 * Reads the focused element and compares its role, then its subrole, with the one constant for
 * secure text fields. The answer holds only for the moment of the call, since nothing is
 * remembered.
 */
#include "SystemIntegration/PasswordGuard.h"

#include "Base/Logger.h"
#include "Platform/Accessibility.h"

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
    if (accessibility.stringAttribute(*focused, Accessibility::Attribute::role) == Accessibility::secureTextFieldRole) {
        logger().error(QStringLiteral("Passwortfeld erkannt (Role: AXSecureTextField). Diktat blockiert!"));
        return true;
    }
    // An element can have a general role and be marked as secure only in its subrole, so the role
    // alone does not settle it.
    if (accessibility.stringAttribute(*focused, Accessibility::Attribute::subrole)
        == Accessibility::secureTextFieldRole) {
        logger().error(QStringLiteral("Passwortfeld erkannt (Subrole: AXSecureTextField). Diktat blockiert!"));
        return true;
    }
    return false;
}

} // namespace PasswordGuard
