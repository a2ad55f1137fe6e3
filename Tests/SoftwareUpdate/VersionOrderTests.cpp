/*
 * Checks compareVersions on pairs with a known order, each compared both ways round, and on pairs
 * that are spelt differently but must count as equal.
 */
#include "SoftwareUpdate/VersionOrder.h"

#include <QString>
#include <gtest/gtest.h>

using SoftwareUpdate::compareVersions;

TEST(VersionOrder, OrdersReleasesAsTheFeedFormatDoes)
{
    struct Case {
        const char16_t* older;
        const char16_t* newer;
    };
    // Runs of digits compare as numbers, so 1.10 follows 1.9, even where the number is too big for
    // 64 bits. Letters put a version before the plain one: 1.0b1 comes before 1.0.
    const Case cases[] = {
        {u"1.9", u"1.10"},    {u"1.0", u"1.0.1"},    {u"1.0b1", u"1.0"},
        {u"1.0a", u"1.0b"},   {u"1.0b2", u"1.0b10"}, {u"1.0", u"1.0.0.1"},
        {u"1.0b1", u"1.0.0"}, {u"1", u"2"},          {u"9", u"100000000000000000000000"},
        {u"", u"0.1"},        {u"1.0 beta", u"1.0"}, {u"1.2.3", u"1.3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareVersions(c.older, c.newer), std::strong_ordering::less)
            << QString::fromUtf16(c.older).toStdString();
        EXPECT_EQ(compareVersions(c.newer, c.older), std::strong_ordering::greater)
            << QString::fromUtf16(c.newer).toStdString();
    }
}

TEST(VersionOrder, TreatsTrailingZerosLeadingZerosAndDashSuffixesAsEqual)
{
    // What follows a dash is ignored, unlike the letters in 1.0b1, and an underscore separates
    // numbers as a dot does.
    const std::pair<const char16_t*, const char16_t*> equal[] = {
        {u"1.0", u"1.0.0"}, {u"2.0-beta", u"2.0"}, {u"1.01", u"1.1"}, {u"3.1", u"3.1"}, {u"1_0", u"1.0"},
    };
    for (const auto& [a, b] : equal)
        EXPECT_EQ(compareVersions(a, b), std::strong_ordering::equal) << QString::fromUtf16(a).toStdString();
}
