/*
 * Feeds listings with one file each through the JSON parser and checks which sizes it takes. Each
 * size is tried both for a plain file and for one with an lfs object, and a refused size must end
 * in a HubError of kind invalidResponse.
 */
#include "ModelHub/HubError.h"
#include "ModelHub/RepositoryListing.h"

#include <gtest/gtest.h>

using namespace ModelHub;

namespace {

// Puts size into the JSON as it stands, so a row can also give a string or null.
QByteArray listingWithSize(const QByteArray& size, bool largeFile)
{
    const QByteArray sibling =
        largeFile ? R"({"rfilename": "model.bin", "blobId": ")" + QByteArray(40, 'a') + R"(", "lfs": {"sha256": ")"
                        + QByteArray(64, 'b') + R"(", "size": )" + size + "}}"
                  : R"({"rfilename": "config.json", "blobId": ")" + QByteArray(40, 'a') + R"(", "size": )" + size + "}";
    return R"({"sha": ")" + QByteArray(40, 'c') + R"(", "siblings": [)" + sibling + "]}";
}

} // namespace

// A size is a whole number of bytes that a JSON number names exactly; anything else would
// reach the download's arithmetic as a wrong or undefined value.
TEST(RepositoryListingTest, TakesOnlySizesThatNameAWholeNumberOfBytes)
{
    // 2^53 is the largest size taken. The row beyond it is 2^53 + 2, because 2^53 + 1 has no
    // double of its own and would round to the limit itself.
    const struct {
        QByteArray size;
        std::optional<qint64> taken;
    } cases[] = {
        {"0", 0},
        {"874188075", 874188075},
        {"9007199254740992", qint64(1) << 53},
        {"9007199254740994", std::nullopt},
        {"9.3e18", std::nullopt},
        {"1e300", std::nullopt},
        {"-1", std::nullopt},
        {"1.5", std::nullopt},
        {R"("12")", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) {
        for (const bool largeFile : {false, true}) {
            SCOPED_TRACE(c.size.toStdString() + (largeFile ? " in lfs" : ""));
            try {
                const RepositoryListing listing = RepositoryListing::fromJson(listingWithSize(c.size, largeFile));
                // Getting here means the size was taken. The ASSERT leaves the test if it should
                // have been refused, so the next line never dereferences an empty optional.
                ASSERT_TRUE(c.taken.has_value()) << "taken as " << listing.files.value(0).size;
                EXPECT_EQ(listing.files.value(0).size, *c.taken);
            } catch (const HubError& error) {
                EXPECT_FALSE(c.taken.has_value()) << error.what();
                EXPECT_EQ(error.kind(), HubError::Kind::invalidResponse);
            }
        }
    }
}
