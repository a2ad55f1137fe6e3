/*
 * Checks that Qt's own dialog texts and shortcut names follow the preferred interface language.
 * Each case overrides the language list, installs the translator and looks up three texts. The
 * override outlives a case, so the test clears it at its end.
 */
#include "Base/PreferredLanguages.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/QtTranslations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeySequence>
#include <QTranslator>
#include <memory>

namespace {

struct QtTextCase {
    QStringList languages;
    bool installed;
    QString cancel;
    QString lookIn;
    QString quitShortcut;
};

TEST(QtTranslations, StandardDialogsAndShortcutsSpeakTheInterfaceLanguage)
{
    const std::vector<QtTextCase> cases = {
        {{"de-DE"}, true, "Abbrechen", "Suchen in:", "Strg+Q"},
        {{"de-CH", "en-US"}, true, "Abbrechen", "Suchen in:", "Strg+Q"},
        {{"en-US", "de-DE"}, false, "Cancel", "Look in:", "Ctrl+Q"},
    };
    for (const QtTextCase& c : cases) {
        SCOPED_TRACE(c.languages.join(u',').toStdString());
        PreferredLanguages::setOverride(c.languages);
        // Held for the rest of the case only: destroying a QTranslator removes it from the
        // application, so a German case leaves nothing behind for the English one.
        const std::unique_ptr<QTranslator> translator(QtTranslations::install());
        EXPECT_EQ(translator != nullptr, c.installed);
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), c.cancel);
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), c.lookIn);
        EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_Q).toString(QKeySequence::NativeText), c.quitShortcut);
    }
    PreferredLanguages::setOverride(std::nullopt);
}

} // namespace
