/*
 * Runs ContextReader::captureDeepContext and PasswordGuard::isSecureFieldFocused against a fake
 * workspace and fake accessibility elements. Both calls take no arguments, so they reach the fakes
 * through state shared by the process, and the fixture's fakes have to exist before either is
 * called. A test sets the frontmost application and the focused element, makes the call and
 * compares the result. Some tests also compare the order of accessibility reads or the exact log
 * entries.
 */
#include "Platform/Testing/FakeAccessibility.h"
#include "Platform/Testing/FakeWorkspace.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "SystemIntegration/ContextReader.h"
#include "SystemIntegration/PasswordGuard.h"

#include <gtest/gtest.h>

namespace {

using Attribute = Accessibility::Attribute;

class TargetContextTest : public testing::Test {
protected:
    FakeWorkspace workspace;
    FakeAccessibility accessibility;
    InMemoryLogStore log;
    RunningApplication editor{4242, "org.example.Editor", "Editor"};
};

TEST_F(TargetContextTest, ReadsTheFocusedElementsSelectionThenItsWindowTitleAndKeepsTheSelectionAsItIs)
{
    workspace.setFrontmostApplication(editor);
    auto window = FakeAccessibility::element("window", {{Attribute::title, "Draft.txt"}});
    accessibility.setFocusedElement(
        FakeAccessibility::element("field", {{Attribute::selectedText, "  Hello\n"}}, window));

    const DeepContext context = ContextReader::captureDeepContext();

    // The selection comes back untrimmed. The last field is true because that text holds more than
    // white space.
    EXPECT_EQ(context, (DeepContext{"Editor", "org.example.Editor", "Draft.txt", "  Hello\n", true}));
    EXPECT_EQ(accessibility.reads(), QStringList({"focused", "field.SelectedText", "field.window", "window.Title"}));
    // SelectedChars counts the untrimmed text: two spaces, five letters and one line break make 8.
    // The application and window names are masked.
    EXPECT_EQ(log.messages("ContextReader"),
              QStringList{"DeepContext: App=<private>, Window=<private>, SelectedChars=8, CommandMode=true"});
}

TEST_F(TargetContextTest, EveryFailedReadLeavesOnlyItsOwnFieldAtTheDefault)
{
    struct Case {
        const char* name;
        std::optional<RunningApplication> frontmost;
        std::shared_ptr<FakeAccessibility::Node> focused;
        DeepContext expected;
    };
    auto titled = FakeAccessibility::element("window", {{Attribute::title, "Inbox"}});
    auto untitled = FakeAccessibility::element("window");
    // A selection of white space alone becomes nullopt rather than an empty string and leaves the
    // last field false. "Unbekannt" replaces a missing application name, while a missing
    // identifier stays nullopt.
    const std::vector<Case> cases = {
        {"no frontmost application: the reads still run",
         std::nullopt,
         FakeAccessibility::element("field", {{Attribute::selectedText, "x"}}, titled),
         {"Unbekannt", std::nullopt, "Inbox", "x", true}},
        {"an application without name or identifier",
         RunningApplication{7, std::nullopt, std::nullopt},
         nullptr,
         {"Unbekannt", std::nullopt, std::nullopt, std::nullopt, false}},
        {"white space and line breaks only",
         editor,
         FakeAccessibility::element("field", {{Attribute::selectedText, " \n\t "}}, titled),
         {"Editor", "org.example.Editor", "Inbox", std::nullopt, false}},
        {"a failed selection read does not stop the title read",
         editor,
         FakeAccessibility::element("field", {}, titled),
         {"Editor", "org.example.Editor", "Inbox", std::nullopt, false}},
        {"no window, the selection is still read",
         editor,
         FakeAccessibility::element("field", {{Attribute::selectedText, "word"}}),
         {"Editor", "org.example.Editor", std::nullopt, "word", true}},
        {"a window without title",
         editor,
         FakeAccessibility::element("field", {}, untitled),
         {"Editor", "org.example.Editor", std::nullopt, std::nullopt, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fakes live through the whole loop, so each round sets both the application and the
        // focused element, or the last case would leak into this one.
        workspace.setFrontmostApplication(c.frontmost);
        accessibility.setFocusedElement(c.focused);
        EXPECT_EQ(ContextReader::captureDeepContext(), c.expected);
    }
}

struct GuardCase {
    const char* name;
    std::map<Attribute, QString> attributes;
    bool secure;
    QStringList entries;
};

TEST_F(TargetContextTest, PasswordGuardComparesRoleThenSubroleOfTheFocusedElementExactly)
{
    const QString secure = Accessibility::secureTextFieldRole;
    // The log entry names the attribute that matched. A role that cannot be read does not end the
    // check, since the subrole is still compared, and upper-case spellings do not match.
    const std::vector<GuardCase> cases = {
        {"secure role",
         {{Attribute::role, secure}},
         true,
         {"Passwortfeld erkannt (Role: AXSecureTextField). Diktat blockiert!"}},
        {"plain role, secure subrole",
         {{Attribute::role, "text"}, {Attribute::subrole, secure}},
         true,
         {"Passwortfeld erkannt (Subrole: AXSecureTextField). Diktat blockiert!"}},
        {"unreadable role, secure subrole",
         {{Attribute::subrole, secure}},
         true,
         {"Passwortfeld erkannt (Subrole: AXSecureTextField). Diktat blockiert!"}},
        {"other letter case", {{Attribute::role, secure.toUpper()}, {Attribute::subrole, secure.toUpper()}}, false, {}},
        {"plain text field", {{Attribute::role, "text"}}, false, {}},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each round keeps earlier entries out of the comparison. It has to
        // receive the entries even though the fixture's own store still exists.
        InMemoryLogStore caseLog;
        accessibility.setFocusedElement(FakeAccessibility::element("field", c.attributes));
        EXPECT_EQ(PasswordGuard::isSecureFieldFocused(), c.secure);
        EXPECT_EQ(caseLog.messages("PasswordGuard"), c.entries);
    }
    // Without a focused element the answer is false.
    accessibility.setFocusedElement(nullptr);
    EXPECT_FALSE(PasswordGuard::isSecureFieldFocused());
}

TEST_F(TargetContextTest, PasswordGuardLooksAtTheFocusedElementOnly)
{
    // The secure role sits on the window here, so a guard that climbed to the parent would answer
    // true.
    auto window = FakeAccessibility::element("window", {{Attribute::role, Accessibility::secureTextFieldRole}});
    accessibility.setFocusedElement(FakeAccessibility::element("field", {{Attribute::role, "text"}}, window));
    EXPECT_FALSE(PasswordGuard::isSecureFieldFocused());
    EXPECT_EQ(accessibility.reads(), QStringList({"focused", "field.Role", "field.Subrole"}));
}

} // namespace
