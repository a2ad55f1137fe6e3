#include "LanguageModel/ModelError.h"
#include "LanguageModel/SafetensorsHeader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

// Reads the table of contents of a safetensors file. Whatever it accepts must lie inside
// the file, take the bytes its shape needs and share no byte with another tensor.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const auto tensors = LanguageModel::SafetensorsHeader::parse(data, size, "fuzz");
        std::vector<std::pair<const std::uint8_t*, std::size_t>> spans;
        for (const auto& [name, view] : tensors) {
            std::size_t elements = 1;
            for (const std::size_t d : view.shape)
                elements *= d;
            if (view.data < data || view.data + view.bytes > data + size || elements != view.elements())
                std::abort();
            if (view.bytes > 0)
                spans.emplace_back(view.data, view.bytes);
        }
        std::sort(spans.begin(), spans.end());
        for (std::size_t i = 1; i < spans.size(); ++i)
            if (spans[i - 1].first + spans[i - 1].second > spans[i].first)
                std::abort();
    } catch (const LanguageModel::ModelError&) {
    }
    return 0;
}
