/*
 * Compares the plain text made from HTML release notes with the text expected for each case:
 * markup and hidden content go, while paragraphs, line breaks and list items keep their shape.
 */
#include "SoftwareUpdate/ReleaseNotes.h"

#include <gtest/gtest.h>

namespace ReleaseNotes = SoftwareUpdate::ReleaseNotes;

TEST(ReleaseNotes, ShowsMarkupAsPlainText)
{
    struct Case {
        QString html;
        QString text;
    };
    // References are decoded by number or name: 8364 is the euro sign, and hexadecimal 41 is 65,
    // the letter A. An unknown name stays as written, and number 0 becomes U+FFFD. A script that
    // is never closed swallows the rest, and an unfinished tag at the end is dropped.
    const Case cases[] = {
        {QStringLiteral("<h2>Version 1.2</h2><ul><li>Faster <b>start</b></li><li>Fixes</li></ul>"),
         QStringLiteral("Version 1.2\n\n• Faster start\n• Fixes")},
        {QStringLiteral("<p>One\n   line</p><p>Two<br>lines</p>"), QStringLiteral("One line\n\nTwo\nlines")},
        {QStringLiteral("Tom &amp; Jerry &lt;3 &#8364; &#x41; &quot;q&quot; &unknown; &#0;"),
         QStringLiteral("Tom & Jerry <3 € A \"q\" &unknown; \uFFFD")},
        {QStringLiteral("<script>alert('x')</script>Safe<style>p{}</style><!-- <b>hidden</b> -->!"),
         QStringLiteral("Safe!")},
        {QStringLiteral("<SCRIPT type=x>evil()</script >ok"), QStringLiteral("ok")},
        {QStringLiteral("<img src=\"https://tracker.example/x.png\" onerror=\"run()\">Image"), QStringLiteral("Image")},
        {QStringLiteral("unclosed <b"), QStringLiteral("unclosed")},
        {QStringLiteral("<script>never closed"), QString()},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReleaseNotes::plainText(c.html), c.text) << c.html.toStdString();
}
