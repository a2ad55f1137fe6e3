#include "LanguageModel/ModelConfig.h"
#include "LanguageModel/ModelError.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

// Reads a model's config.json. What it accepts must describe a network the runtime can lay
// out: heads that divide into key/value heads, widths in whole quantisation groups.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const LanguageModel::ModelConfig c =
            LanguageModel::ModelConfig::parse(std::string_view(reinterpret_cast<const char*>(data), size));
        if (c.keyValueHeadCount == 0 || c.headCount % c.keyValueHeadCount != 0 || c.headDim % 2 != 0 ||
            c.hiddenSize % 64 != 0 || c.intermediateSize % 64 != 0 || (c.headCount * c.headDim) % 64 != 0)
            std::abort();
    } catch (const LanguageModel::ModelError&) {
    }
    return 0;
}
