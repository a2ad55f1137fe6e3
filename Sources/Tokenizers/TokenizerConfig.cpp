/*
 * Extracts the marker tokens and the chat template from a JSON object. Only unreadable input,
 * broken JSON or a root that is not an object is an error; absent fields leave their members
 * empty.
 */
#include "Tokenizers/TokenizerConfig.h"

#include "Tokenizers/FileContents.h"
#include "Tokenizers/TokenizerError.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Tokenizers {

namespace {

// A marker is written either as its text or as an object with a "content" field.
std::optional<std::string> markerToken(const QJsonValue& value)
{
    // toString gives an empty string for anything that is not a string, so a missing, null or
    // numeric marker ends up as no marker.
    const QString text =
        value.isObject() ? value.toObject().value(QLatin1String("content")).toString() : value.toString();
    if (text.isEmpty())
        return std::nullopt;
    return text.toStdString();
}

} // namespace

TokenizerConfig TokenizerConfig::read(const QString& path)
{
    return parse(readFileContents(path));
}

TokenizerConfig TokenizerConfig::parse(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw TokenizerError("tokenizer_config.json: invalid JSON at offset " + std::to_string(error.offset));
    const QJsonObject root = document.object();
    TokenizerConfig config;
    config.beginOfSequenceToken = markerToken(root.value(QLatin1String("bos_token")));
    config.endOfSequenceToken = markerToken(root.value(QLatin1String("eos_token")));
    config.unknownToken = markerToken(root.value(QLatin1String("unk_token")));
    // A template that is not a plain string, such as a list of templates, also reads as empty.
    config.chatTemplate = root.value(QLatin1String("chat_template")).toString().toStdString();
    return config;
}

} // namespace Tokenizers
