#include "ModelHub/HubError.h"
#include "ModelHub/PathRules.h"
#include "ModelHub/RepositoryListing.h"

#include <cstdint>
#include <cstdlib>

// Reads any answer of the hub to a repository listing: it is refused as an invalid answer or
// an unsafe file name, or every file it lists stays inside its folder and has a checksum to
// verify the download against and a size that a JSON number names exactly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ModelHub;
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    RepositoryListing listing;
    try {
        listing = RepositoryListing::fromJson(json);
    } catch (const HubError& error) {
        if (error.kind() != HubError::Kind::invalidResponse && error.kind() != HubError::Kind::unsafeFileName)
            std::abort();
        return 0;
    }
    if (!PathRules::isCommitHash(listing.commit))
        std::abort();
    for (const RepositoryFile& file : listing.files) {
        if (!PathRules::isSafeRelativePath(file.path) || file.size < 0 || file.size > (qint64(1) << 53)
            || file.etag().isEmpty() || listing.find(file.path) == nullptr)
            std::abort();
    }
    return 0;
}
