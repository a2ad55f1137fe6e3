#pragma once

#include <QString>

namespace SoftwareUpdate {

// Release notes arrive as HTML from the feed; the program shows them as plain text only,
// so nothing in them is loaded, run or rendered.
namespace ReleaseNotes {

// The text of the HTML: tags dropped, scripts, styles and comments left out, entities
// decoded, paragraphs and line breaks as line feeds, list items as bullets, runs of white
// space as one space.
QString plainText(QStringView html);

} // namespace ReleaseNotes

} // namespace SoftwareUpdate
