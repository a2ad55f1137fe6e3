/*
 * Keeps the fixed list that pairs lower-case English language names with their codes, and hands it
 * out by reference to a single shared copy.
 */
#include "SpeechRecognizer/LanguageNames.h"

namespace SpeechRecognizer {

// A name occurs once, but a code may occur in several rows, so a search by name has one answer
// while a search by code depends on the order. Taking the first match gives the main name: "zh"
// finds "chinese" before "mandarin", and "es" finds "spanish" before "castilian". A map from code
// to name must therefore keep the first entry it meets, not overwrite it with later ones.
const std::vector<std::pair<std::string, std::string>>& LanguageNames::table()
{
    // Built at the first call, which the language makes safe when several threads arrive together,
    // and also when the caller is the initialiser of another static object. A new alias belongs
    // after the main name of its code. Codes are not all two letters long: "haw" and "yue" have
    // three.
    static const std::vector<std::pair<std::string, std::string>> names = {
        {"english", "en"},        {"chinese", "zh"},       {"mandarin", "zh"},   {"german", "de"},
        {"spanish", "es"},        {"castilian", "es"},     {"russian", "ru"},    {"korean", "ko"},
        {"french", "fr"},         {"japanese", "ja"},      {"portuguese", "pt"}, {"turkish", "tr"},
        {"polish", "pl"},         {"catalan", "ca"},       {"valencian", "ca"},  {"dutch", "nl"},
        {"flemish", "nl"},        {"arabic", "ar"},        {"swedish", "sv"},    {"italian", "it"},
        {"indonesian", "id"},     {"hindi", "hi"},         {"finnish", "fi"},    {"vietnamese", "vi"},
        {"hebrew", "he"},         {"ukrainian", "uk"},     {"greek", "el"},      {"malay", "ms"},
        {"czech", "cs"},          {"romanian", "ro"},      {"moldavian", "ro"},  {"moldovan", "ro"},
        {"danish", "da"},         {"hungarian", "hu"},     {"tamil", "ta"},      {"norwegian", "no"},
        {"thai", "th"},           {"urdu", "ur"},          {"croatian", "hr"},   {"bulgarian", "bg"},
        {"lithuanian", "lt"},     {"latin", "la"},         {"maori", "mi"},      {"malayalam", "ml"},
        {"welsh", "cy"},          {"slovak", "sk"},        {"telugu", "te"},     {"persian", "fa"},
        {"latvian", "lv"},        {"bengali", "bn"},       {"serbian", "sr"},    {"azerbaijani", "az"},
        {"slovenian", "sl"},      {"kannada", "kn"},       {"estonian", "et"},   {"macedonian", "mk"},
        {"breton", "br"},         {"basque", "eu"},        {"icelandic", "is"},  {"armenian", "hy"},
        {"nepali", "ne"},         {"mongolian", "mn"},     {"bosnian", "bs"},    {"kazakh", "kk"},
        {"albanian", "sq"},       {"swahili", "sw"},       {"galician", "gl"},   {"marathi", "mr"},
        {"punjabi", "pa"},        {"panjabi", "pa"},       {"sinhala", "si"},    {"sinhalese", "si"},
        {"khmer", "km"},          {"shona", "sn"},         {"yoruba", "yo"},     {"somali", "so"},
        {"afrikaans", "af"},      {"occitan", "oc"},       {"georgian", "ka"},   {"belarusian", "be"},
        {"tajik", "tg"},          {"sindhi", "sd"},        {"gujarati", "gu"},   {"amharic", "am"},
        {"yiddish", "yi"},        {"lao", "lo"},           {"uzbek", "uz"},      {"faroese", "fo"},
        {"haitian creole", "ht"}, {"haitian", "ht"},       {"pashto", "ps"},     {"pushto", "ps"},
        {"turkmen", "tk"},        {"nynorsk", "nn"},       {"maltese", "mt"},    {"sanskrit", "sa"},
        {"luxembourgish", "lb"},  {"letzeburgesch", "lb"}, {"myanmar", "my"},    {"burmese", "my"},
        {"tibetan", "bo"},        {"tagalog", "tl"},       {"malagasy", "mg"},   {"assamese", "as"},
        {"tatar", "tt"},          {"hawaiian", "haw"},     {"lingala", "ln"},    {"hausa", "ha"},
        {"bashkir", "ba"},        {"javanese", "jw"},      {"sundanese", "su"},  {"cantonese", "yue"},
    };
    // The reference stays valid until the static objects are destroyed at exit, and being const
    // the table can be read by several threads without a lock.
    return names;
}

} // namespace SpeechRecognizer
