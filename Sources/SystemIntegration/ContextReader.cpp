/*
 * Takes a snapshot of what the user is working in: the frontmost application, the title of the
 * focused window and the selected text. Application data comes from the workspace, the rest from
 * the focused accessibility element, and each part is read independently so that one missing
 * answer does not discard the others.
 */
#include "SystemIntegration/ContextReader.h"

#include "Base/Logger.h"
#include "Base/Text.h"
#include "Platform/Accessibility.h"
#include "Platform/Workspace.h"

namespace ContextReader {
namespace {

const QString unknownApplication = QStringLiteral("Unbekannt");

const Logger& logger()
{
    static const Logger log(QStringLiteral("ContextReader"));
    return log;
}

// The selection is read from the focused element itself, never from a window.
std::optional<QString> visibleSelection(Accessibility& accessibility, const Accessibility::Element& focused)
{
    const auto selection = accessibility.stringAttribute(focused, Accessibility::Attribute::selectedText);
    // A selection of nothing but white space counts as none; any other is returned untrimmed, with
    // its own spacing.
    if (!selection || Text::trimmed(*selection).isEmpty())
        return std::nullopt;
    return selection;
}

std::optional<QString> windowTitle(Accessibility& accessibility, const Accessibility::Element& focused)
{
    const auto window = accessibility.window(focused);
    if (!window)
        return std::nullopt;
    return accessibility.stringAttribute(*window, Accessibility::Attribute::title);
}

} // namespace

DeepContext captureDeepContext()
{
    DeepContext context;
    // Set beforehand for the case without a frontmost application; one without a localized name
    // gets the same text below.
    context.appName = unknownApplication;
    if (const auto frontmost = Workspace::shared().frontmostApplication()) {
        context.appName = frontmost->localizedName.value_or(unknownApplication);
        context.bundleId = frontmost->bundleIdentifier;
    }

    Accessibility& accessibility = Accessibility::shared();
    if (const auto focused = accessibility.focusedElement()) {
        context.selectedText = visibleSelection(accessibility, *focused);
        context.windowTitle = windowTitle(accessibility, *focused);
        // visibleSelection has already dropped blank selections, so the flag is true exactly when
        // some visible text is selected.
        context.isCommandModeCandidate = context.selectedText.has_value() && !context.selectedText->isEmpty();
    }

    // Only the length of the selection is logged, not its content.
    logger().debug(QStringLiteral("DeepContext: App=%1, Window=%2, SelectedChars=%3, CommandMode=%4"),
                   {context.appName, context.windowTitle.value_or(QStringLiteral("-")),
                    Text::characterCount(context.selectedText.value_or(QString())), context.isCommandModeCandidate});
    return context;
}

} // namespace ContextReader
