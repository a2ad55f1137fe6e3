#pragma once

#include <string>
#include <utility>
#include <vector>

namespace SpeechRecognizer {

// English names (lower case) of the recogniser's languages with their codes, the usual
// aliases included, so several names may share a code. Codes come in token order, each
// code's main name first.
namespace LanguageNames {

const std::vector<std::pair<std::string, std::string>>& table();

} // namespace LanguageNames

} // namespace SpeechRecognizer
