/*
 * Feeds XML text to Appcast::read and checks the items that come out, then checks which of them
 * newestUpdate offers. Reading has two levels of failure: an item that lacks something essential
 * is left out while the others stay, but a document that is not a proper feed throws an
 * UpdateError of kind feedMalformed. Choosing is tested apart from reading, with items built in
 * code.
 */
#include "SoftwareUpdate/Appcast.h"
#include "SoftwareUpdate/UpdateError.h"

#include <gtest/gtest.h>

using namespace SoftwareUpdate;

namespace {

// Puts the items into a complete feed that declares the sparkle prefix, without which their
// sparkle: names would not be well formed. The raw string starts right at the XML declaration,
// because nothing may come before it, not even a line break.
QByteArray feed(const QByteArray& items)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle" xmlns:dc="http://purl.org/dc/elements/1.1/">
  <channel>
    <title>Ellowmarch</title>
    <link>https://ellowmarch.app</link>
)" + items + R"(
  </channel>
</rss>)";
}

QStringList versionsOf(const std::vector<AppcastItem>& items)
{
    QStringList versions;
    for (const AppcastItem& item : items)
        versions.append(item.version);
    return versions;
}

} // namespace

TEST(Appcast, ReadsItemsWithTheirVersionsDownloadAndNotes)
{
    // The two items give the same facts in different forms. The first has its version in child
    // elements, HTML notes and a signature with spaces around it; the second has its version in
    // attributes of the enclosure, notes marked as plain text, and a length that is no number.
    const auto items = Appcast::read(feed(R"(
    <item>
      <title>Version 1.2</title>
      <sparkle:version>120</sparkle:version>
      <sparkle:shortVersionString>1.2</sparkle:shortVersionString>
      <description><![CDATA[<ul><li>Faster start</li><li>Fewer <i>typos</i></li></ul>]]></description>
      <pubDate>Mon, 02 Mar 2026 10:00:00 +0000</pubDate>
      <enclosure url="https://updates.ellowmarch.app/Ellowmarch-1.2.AppImage" length="1234"
                 type="application/octet-stream" sparkle:edSignature=" c2lnbmF0dXJl "/>
    </item>
    <item>
      <title>Version 1.1</title>
      <description sparkle:format="plain-text">Line one
Line two</description>
      <enclosure url="https://updates.ellowmarch.app/Ellowmarch-1.1.AppImage" sparkle:version="110"
                 sparkle:shortVersionString="1.1" length="oops" sparkle:os="linux"/>
    </item>)"));

    // ASSERT stops the test here if the count is wrong, as the lines below index both items.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, "Version 1.2");
    EXPECT_EQ(items[0].version, "120");
    EXPECT_EQ(items[0].displayVersion, "1.2");
    EXPECT_EQ(items[0].releaseNotes, "• Faster start\n• Fewer typos");
    EXPECT_EQ(items[0].downloadUrl, QUrl("https://updates.ellowmarch.app/Ellowmarch-1.2.AppImage"));
    EXPECT_EQ(items[0].length, 1234);
    EXPECT_EQ(items[0].edSignature, "c2lnbmF0dXJl");
    EXPECT_EQ(items[1].version, "110");
    EXPECT_EQ(items[1].displayVersion, "1.1");
    // Plain-text notes keep their line break, while HTML notes go through the conversion that
    // makes bullets and drops tags.
    EXPECT_EQ(items[1].releaseNotes, "Line one\nLine two");
    // The unreadable length "oops" becomes 0 and doesn't cost the item its place.
    EXPECT_EQ(items[1].length, 0);
    EXPECT_EQ(items[1].operatingSystem, "linux");
}

TEST(Appcast, SkipsItemsWithoutVersionOrDownload)
{
    const auto items = Appcast::read(feed(R"(
    <item><title>No download</title><sparkle:version>3</sparkle:version></item>
    <item><title>No version</title><enclosure url="https://e.example/a"/></item>
    <item><title>Relative</title><sparkle:version>4</sparkle:version><enclosure url="/a.AppImage"/></item>
    <item><title>Good</title><sparkle:version>2</sparkle:version><enclosure url="https://e.example/b"/></item>)"));
    // A download needs an absolute address: "/a.AppImage" has a version beside it and is still
    // left out.
    EXPECT_EQ(versionsOf(items), QStringList{"2"});
    // Without a short version string, the plain version is shown instead.
    EXPECT_EQ(items[0].displayVersion, "2");
}

TEST(Appcast, RefusesDocumentsThatAreNotWellFormedFeeds)
{
    // The cases are an empty document, text without markup, an item cut off, a different root
    // element, a second element after the root, and nested entities. In the last, a has 10
    // characters and b, c, d and e each repeat the one before ten times, so e makes 100,000 and
    // the title's five uses 500,000.
    const QByteArray documents[] = {
        "",
        "not xml at all",
        feed("<item><title>Open"),
        R"(<html><body>Maintenance</body></html>)",
        feed("<item><title>x</title></item>") + "<trailing/>",
        R"(<!DOCTYPE rss [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;"><!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">]><rss><channel><item><title>&e;&e;&e;&e;&e;</title></item></channel></rss>)",
    };
    for (const QByteArray& document : documents) {
        try {
            Appcast::read(document);
            // Reached only when read doesn't throw, so a document that is accepted fails the test.
            ADD_FAILURE() << "read: " << document.left(60).toStdString();
        } catch (const UpdateError& error) {
            EXPECT_EQ(error.kind(), UpdateError::Kind::feedMalformed);
            EXPECT_FALSE(error.detail().isEmpty());
        }
    }
}

// Entities are the only way a small feed becomes a large text, and a feed needs none: each
// entity below stays under Qt's limit for one entity, but together they make 320 million
// characters.
TEST(Appcast, RefusesAnyDocumentTypeDeclaration)
{
    // 80,000 references of 3 bytes each are 240,000 bytes of feed; with 4,000 characters behind
    // each one they would expand to 320,000,000.
    QByteArray uses;
    for (int i = 0; i < 80'000; ++i)
        uses += "&a;";
    const QByteArray documents[] = {
        "<!DOCTYPE rss>" + feed("<item><title>x</title></item>"),
        "<?xml version=\"1.0\"?>\n<!-- feed -->\n<!DOCTYPE rss [<!ENTITY a \"" + QByteArray(4000, 'a')
            + "\">]>\n<rss><channel><item><title>" + uses + "</title></item></channel></rss>",
    };
    for (const QByteArray& document : documents) {
        try {
            Appcast::read(document);
            ADD_FAILURE() << "read: " << document.left(60).toStdString();
        } catch (const UpdateError& error) {
            EXPECT_EQ(error.kind(), UpdateError::Kind::feedMalformed);
            // The detail must name the document type, which shows the feed was refused for its
            // declaration and not for some other error. The first document declares no entity, so
            // the declaration alone is enough.
            EXPECT_TRUE(error.detail().contains("document type")) << error.detail().toStdString();
        }
    }
}

TEST(Appcast, OffersTheNewestItemForThisSystemOnTheDefaultChannel)
{
    const auto item = [](QString version, QString os = {}, QString channel = {}) {
        AppcastItem made;
        made.version = std::move(version);
        made.operatingSystem = std::move(os);
        made.channel = std::move(channel);
        // Joins the three values so that items with equal versions can be told apart. It reads the
        // fields of made, because the parameters have already been moved from.
        made.title = made.version + made.operatingSystem + made.channel;
        return made;
    };
    const std::vector<AppcastItem> items{
        item("1.1"), item("1.3", "windows"), item("1.4", "", "beta"), item("1.2", "Linux"), item("1.2"), item("0.9"),
    };
    // From 1.0, the 1.3 item drops out as it is for windows and 1.4 as it is on the beta channel.
    // Two items with 1.2 remain on top, and the earlier one wins. Its "Linux" shows that the
    // system's name is compared without regard to case, and the plain 1.1 and 1.2 show that no
    // name means any system.
    const auto update = Appcast::newestUpdate(items, "1.0");
    ASSERT_TRUE(update);
    EXPECT_EQ(update->title, "1.2Linux");

    // An equal version is no update, and neither is an older one.
    EXPECT_FALSE(Appcast::newestUpdate(items, "1.2"));
    EXPECT_FALSE(Appcast::newestUpdate(items, "1.5"));
    EXPECT_FALSE(Appcast::newestUpdate({}, "1.0"));
}
