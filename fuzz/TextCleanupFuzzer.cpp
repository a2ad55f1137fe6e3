#include "Base/UserDefaults.h"
#include "LocalInference/LLMPostProcessor.h"
#include "LocalInference/PersonalDictionaryInjector.h"
#include "Platform/Testing/InMemoryLogStore.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The whole clean-up, spoken commands included, on arbitrary text: the first byte picks
// the transcript's language and the style preset, the rest is the recognised text.
namespace {

constexpr std::array<const char*, 12> languages{"de", "en", "fr", "es", "it", "pt", "nl", "pl", "tr", "ja", "zh", ""};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    InMemoryLogStore log;
    static UserDefaults defaults;
    static PersonalDictionaryInjector dictionary(defaults);
    static const LLMPostProcessor processor(dictionary);

    const std::uint8_t choice = data[0];
    const char* code = languages[(choice & 0x7F) % languages.size()];
    const std::optional<QString> language = *code ? std::optional<QString>(QString::fromLatin1(code)) : std::nullopt;
    const std::optional<QString> preset =
        choice & 0x80 ? std::optional<QString>(QStringLiteral("formal_email")) : std::nullopt;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    processor.process(text, preset, language);
    return 0;
}
