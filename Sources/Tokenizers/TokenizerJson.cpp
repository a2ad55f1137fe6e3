/*
 * Builds a Tokenizer from a JSON description, refusing settings the engine does not implement.
 * Parsing first checks the decoder, then derives the split pattern and the NFC flag, and last
 * reads the model and the added tokens under a shared id limit. The helpers report problems
 * through one throwing function, so no partly built tokenizer gets out. Most optional settings
 * rely on Qt's defaults for missing values, which decide whether an absent field is accepted.
 */
#include "Tokenizers/TokenizerJson.h"

#include "Tokenizers/ByteLevelAlphabet.h"
#include "Tokenizers/FileContents.h"
#include "Tokenizers/TokenizerError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <limits>

namespace Tokenizers {

namespace {

// Being noreturn, it can end a function that returns a value, as readNormalizer does, and code
// after a failed check may rely on the check.
[[noreturn]] void fail(const std::string& message)
{
    throw TokenizerError("tokenizer.json: " + message);
}

// A missing or non-object value gives an empty type, which matches none of the supported names and
// is therefore refused by the callers.
std::string typeOf(const QJsonValue& value)
{
    return value.toObject().value(QLatin1String("type")).toString().toStdString();
}

std::string bytesOfVocabularyEntry(const QString& text)
{
    auto bytes = ByteLevelAlphabet::toBytes(text);
    if (!bytes)
        fail("vocabulary entry \"" + text.toStdString() + "\" is not byte-level text");
    return std::move(*bytes);
}

// Ids are below idLimit, the number of tokens the file lists (vocabulary and added tokens):
// a higher id would leave room only for tokens the file cannot name, and would let a tiny
// file allocate a large table.
std::vector<std::string> readVocabulary(const QJsonObject& model, int idLimit)
{
    const QJsonObject vocabulary = model.value(QLatin1String("vocab")).toObject();
    if (vocabulary.isEmpty())
        fail("the model has no vocabulary");
    std::vector<std::string> tokens;
    for (auto it = vocabulary.begin(); it != vocabulary.end(); ++it) {
        // toInt yields -1 for a value that is not a whole number, so strings and fractions fail
        // the same range check as negative ids.
        const int id = it.value().toInt(-1);
        if (id < 0 || id >= idLimit)
            fail("invalid id for \"" + it.key().toStdString() + "\"");
        // The object is iterated by key, not by id, so the table grows on demand: id 5 seen first
        // makes six slots, and slots no entry fills stay empty.
        if (id >= static_cast<int>(tokens.size()))
            tokens.resize(id + 1);
        tokens[id] = bytesOfVocabularyEntry(it.key());
    }
    return tokens;
}

// Merges are written as ["a", "b"] or, in older files, as "a b".
std::vector<BytePairEncoder::Merge> readMerges(const QJsonObject& model)
{
    // A missing list reads as empty and gives no merges. File order is kept, since in BPE the
    // place of a merge is its priority.
    const QJsonArray merges = model.value(QLatin1String("merges")).toArray();
    std::vector<BytePairEncoder::Merge> result;
    result.reserve(merges.size());
    for (const QJsonValue& merge : merges) {
        QString left;
        QString right;
        if (merge.isArray() && merge.toArray().size() == 2) {
            left = merge.toArray().at(0).toString();
            right = merge.toArray().at(1).toString();
        } else if (merge.isString()) {
            const QString text = merge.toString();
            // For "a b" the space is at 1, giving "a" and "b". Without a space the index is -1:
            // left takes the whole text, right stays empty, and the merge is refused below.
            const qsizetype space = text.indexOf(QLatin1Char(' '));
            left = text.left(space);
            right = space < 0 ? QString() : text.mid(space + 1);
        }
        // Each earlier merge added one result, so the size is the zero-based position of the bad
        // one. A merge of any other JSON type also lands here, with both sides empty.
        if (left.isEmpty() || right.isEmpty())
            fail("malformed merge at position " + std::to_string(result.size()));
        result.push_back({bytesOfVocabularyEntry(left), bytesOfVocabularyEntry(right)});
    }
    return result;
}

// Each refused option would change which tokens a text produces, so ignoring it would give wrong
// ids without any error.
BytePairEncoder readModel(const QJsonObject& model, int idLimit)
{
    if (typeOf(model) != "BPE")
        fail("unsupported model type \"" + typeOf(model) + "\"");
    if (model.value(QLatin1String("byte_fallback")).toBool())
        fail("byte fallback is not supported");
    // A missing, null or zero dropout passes; only a positive one is refused.
    if (!model.value(QLatin1String("dropout")).isNull() && model.value(QLatin1String("dropout")).toDouble() > 0)
        fail("BPE dropout is not supported");
    for (const char* affix : {"continuing_subword_prefix", "end_of_word_suffix"}) {
        if (!model.value(QLatin1String(affix)).toString().isEmpty())
            fail(std::string(affix) + " is not supported");
    }
    const bool ignoreMerges = model.value(QLatin1String("ignore_merges")).toBool();
    return BytePairEncoder::fromMerges(readVocabulary(model, idLimit), readMerges(model), ignoreMerges);
}

// Ids obey the same limit as the vocabulary, and empty content is refused because it could never
// be matched in a text.
std::vector<AddedToken> readAddedTokens(const QJsonArray& entries, int idLimit)
{
    std::vector<AddedToken> tokens;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const int id = entry.value(QLatin1String("id")).toInt(-1);
        const std::string content = entry.value(QLatin1String("content")).toString().toStdString();
        if (id < 0 || id >= idLimit || content.empty())
            fail("malformed added token");
        // These flags make a match depend on, or absorb, the surrounding text, while Tokenizer
        // compares the exact content only.
        for (const char* flag : {"lstrip", "rstrip", "single_word"}) {
            if (entry.value(QLatin1String(flag)).toBool())
                fail("added token \"" + content + "\": " + flag + " is not supported");
        }
        tokens.push_back({id, content, entry.value(QLatin1String("special")).toBool()});
    }
    return tokens;
}

bool readNormalizer(const QJsonValue& normalizer)
{
    if (normalizer.isNull() || normalizer.isUndefined())
        return false;
    if (typeOf(normalizer) == "NFC")
        return true;
    fail("unsupported normalizer \"" + typeOf(normalizer) + "\"");
}

// A prefix space would have to be put in front of the text before splitting, and Tokenizer inserts
// nothing.
void checkByteLevel(const QJsonObject& byteLevel)
{
    if (byteLevel.value(QLatin1String("add_prefix_space")).toBool())
        fail("a byte-level prefix space is not supported");
}

// The split pattern of the pre-tokenizer: one isolating regex split followed by the
// byte-level mapping, or a byte-level step that splits with GPT-2's own pattern.
std::string readSplitPattern(const QJsonValue& preTokenizer)
{
    const std::string type = typeOf(preTokenizer);
    if (type == "ByteLevel") {
        checkByteLevel(preTokenizer.toObject());
        // use_regex counts as true when absent, so only an explicit false is refused here.
        if (!preTokenizer.toObject().value(QLatin1String("use_regex")).toBool(true))
            fail("a pre-tokenizer without any split is not supported");
        return std::string(PreTokenizer::whisperPattern);
    }
    if (type != "Sequence")
        fail("unsupported pre-tokenizer \"" + type + "\"");
    const QJsonArray steps = preTokenizer.toObject().value(QLatin1String("pretokenizers")).toArray();
    // The order matters: the regex must see the original text, before bytes are mapped to the
    // byte-level alphabet.
    if (steps.size() != 2 || typeOf(steps.at(0)) != "Split" || typeOf(steps.at(1)) != "ByteLevel")
        fail("unsupported pre-tokenizer sequence");
    const QJsonObject split = steps.at(0).toObject();
    const QJsonObject byteLevel = steps.at(1).toObject();
    checkByteLevel(byteLevel);
    // Here the default works the other way: the step must say use_regex false, or the text would
    // be split a second time.
    if (byteLevel.value(QLatin1String("use_regex")).toBool(true))
        fail("a second byte-level split is not supported");
    // Only a pattern under "Regex" is read; one under another key comes out empty and is refused
    // below.
    const QString pattern = split.value(QLatin1String("pattern")).toObject().value(QLatin1String("Regex")).toString();
    if (pattern.isEmpty() || split.value(QLatin1String("behavior")).toString() != QLatin1String("Isolated")
        || split.value(QLatin1String("invert")).toBool())
        fail("only an isolating regex split is supported");
    return pattern.toStdString();
}

} // namespace

Tokenizer TokenizerJson::read(const QString& path)
{
    return parse(readFileContents(path));
}

Tokenizer TokenizerJson::parse(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        fail("invalid JSON at offset " + std::to_string(error.offset) + ": " + error.errorString().toStdString());
    // A root that is not an object becomes an empty one and fails the decoder check that follows.
    const QJsonObject root = document.object();
    if (typeOf(root.value(QLatin1String("decoder"))) != "ByteLevel")
        fail("only byte-level decoding is supported");
    const std::string pattern = readSplitPattern(root.value(QLatin1String("pre_tokenizer")));
    const bool nfc = readNormalizer(root.value(QLatin1String("normalizer")));
    const QJsonObject model = root.value(QLatin1String("model")).toObject();
    const QJsonArray addedTokens = root.value(QLatin1String("added_tokens")).toArray();
    // Three vocabulary entries and two added tokens allow ids 0 to 4. A token listed in both
    // places counts twice, so this is an upper bound and not the exact size.
    const auto listed = model.value(QLatin1String("vocab")).toObject().size() + addedTokens.size();
    // Clamped before the cast, so that a huge count cannot wrap to a negative limit.
    const int idLimit = static_cast<int>(std::min<qsizetype>(listed, std::numeric_limits<int>::max()));
    BytePairEncoder encoder = readModel(model, idLimit);
    std::vector<AddedToken> added = readAddedTokens(addedTokens, idLimit);
    return Tokenizer(std::move(encoder), PreTokenizer(pattern), std::move(added), nfc);
}

} // namespace Tokenizers
