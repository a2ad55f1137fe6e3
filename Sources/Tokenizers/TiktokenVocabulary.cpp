/*
 * Turns ranked vocabulary text into a table of raw token bytes indexed by rank. The file is loaded
 * whole, then walked once, line by line, with rank, base64 and uniqueness checked before an entry
 * is stored. A malformed line throws with its number, so no partial table is returned.
 */
#include "Tokenizers/TiktokenVocabulary.h"

#include "Tokenizers/FileContents.h"
#include "Tokenizers/TokenizerError.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <charconv>

namespace Tokenizers {

std::vector<std::string> TiktokenVocabulary::read(const QString& path)
{
    return parse(readFileContents(path).toStdString());
}

std::vector<std::string> TiktokenVocabulary::parse(const std::string& contents)
{
    // The table is never longer than the file has lines: a higher rank would leave room only
    // for tokens the file cannot list, and would let a tiny file allocate a large table.
    const auto lineCount = static_cast<int64_t>(std::count(contents.begin(), contents.end(), '\n')) + 1;
    std::vector<std::string> tokens;
    // Marks the ranks already given. An empty string in tokens cannot do that, since it may be a
    // skipped rank or a placeholder.
    std::vector<bool> seen;
    size_t lineStart = 0;
    int lineNumber = 0;
    while (lineStart < contents.size()) {
        size_t lineEnd = contents.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = contents.size();
        std::string_view line(contents.data() + lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Blank lines, such as those at the end of a file, are skipped but still counted in
        // lineNumber.
        if (line.empty())
            continue;

        const auto fail = [&](const char* what) {
            return TokenizerError("vocabulary line " + std::to_string(lineNumber) + ": " + what);
        };
        const size_t space = line.find(' ');
        if (space == std::string_view::npos)
            throw fail("expected a token and a rank");
        int rank = -1;
        const std::string_view rankText = line.substr(space + 1);
        const auto [end, error] = std::from_chars(rankText.data(), rankText.data() + rankText.size(), rank);
        // The number must fill the rest of the line: "12x" stops early and is refused. With "YQ==
        // 0" as the only line and no newline, lineCount is 1 and rank 0 is the only one accepted.
        if (error != std::errc() || end != rankText.data() + rankText.size() || rank < 0 || rank >= lineCount)
            throw fail("invalid rank");
        const std::string_view encoded = line.substr(0, space);
        const auto decoded = QByteArray::fromBase64Encoding(
            QByteArray::fromRawData(encoded.data(), static_cast<qsizetype>(encoded.size())),
            QByteArray::AbortOnBase64DecodingErrors);
        // A lone "=" stands for an empty placeholder token, which Qt's strict decoder refuses.
        const bool placeholder = encoded.find_first_not_of('=') == std::string_view::npos;
        if (!decoded && !placeholder)
            throw fail("invalid base64");

        // Lines may come in any rank order, so the two tables grow together and share one index
        // range.
        if (rank >= static_cast<int>(tokens.size())) {
            tokens.resize(rank + 1);
            seen.resize(rank + 1);
        }
        if (seen[rank])
            throw fail("rank given twice");
        seen[rank] = true;
        tokens[rank] = placeholder ? std::string() : decoded.decoded.toStdString();
    }
    if (tokens.empty())
        throw TokenizerError("the vocabulary is empty");
    return tokens;
}

} // namespace Tokenizers
