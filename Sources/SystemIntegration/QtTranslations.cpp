/*
 * Loads Qt's own German texts from the Qt installation and adds them to the application. The
 * language is checked once, at the call, so a later change of preference does not switch these
 * texts.
 */
#include "SystemIntegration/QtTranslations.h"

#include "SystemIntegration/EllowmarchL10n.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace QtTranslations {

QTranslator* install()
{
    if (!EllowmarchL10n::isGerman())
        return nullptr;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Its parent is the application, so without this the unused object would stay until exit.
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace QtTranslations
