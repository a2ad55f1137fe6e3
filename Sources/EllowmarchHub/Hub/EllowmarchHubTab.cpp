/*
 * Gives each tab its title in English and German and its symbol name. Neither switch has a
 * default, so a compiler that warns about unhandled enumerators points at a new tab lacking
 * either; the empty string covers values outside the enum.
 */
#include "EllowmarchHub/Hub/EllowmarchHubTab.h"

#include "SystemIntegration/EllowmarchL10n.h"

// A sidebar row keeps the returned text, so a changed language shows there only after
// HubSidebarRow::updateTitle.
QString EllowmarchHubTab::title() const
{
    using EllowmarchL10n::tr;
    switch (value()) {
    case history: return tr("History", "Verlauf");
    case dictionary: return tr("Dictionary & Snippets", QString::fromUtf8("Wörterbuch & Snippets"));
    case customModes: return tr("Style Studio", "Stil-Studio");
    case scratchpad: return tr("Scratchpad", "Scratchpad");
    case fileTranscriber: return tr("File Transcription", "Datei-Transkription");
    case settings: return tr("Settings", "Einstellungen");
    }
    return {};
}

QString EllowmarchHubTab::iconName() const
{
    switch (value()) {
    case history: return QStringLiteral("clock.arrow.circlepath");
    case dictionary: return QStringLiteral("character.book.closed");
    case customModes: return QStringLiteral("wand.and.stars");
    case scratchpad: return QStringLiteral("note.text");
    case fileTranscriber: return QStringLiteral("waveform.badge.plus");
    case settings: return QStringLiteral("gearshape");
    }
    return {};
}
