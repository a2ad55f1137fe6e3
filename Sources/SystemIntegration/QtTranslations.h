#pragma once

class QTranslator;

// Qt's own texts, the buttons and labels of the standard dialogs and the key names of
// shortcuts ("Strg+Q"), in the interface language of EllowmarchL10n.
namespace QtTranslations {

// Main thread, once, after the application object exists. Installs Qt's German catalogue
// when the interface speaks German and returns it (the application owns it; deleting it
// takes it out again). English needs no catalogue; without the catalogue on disk Qt's texts
// stay English. Both give null.
QTranslator* install();

} // namespace QtTranslations
