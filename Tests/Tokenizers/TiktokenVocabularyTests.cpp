/*
 * Checks the parser that turns lines of a base64 token and a rank into a table indexed by rank,
 * and the error messages for contents it refuses.
 */
#include "Tokenizers/TiktokenVocabulary.h"
#include "Tokenizers/TokenizerError.h"

#include <gtest/gtest.h>

using namespace Tokenizers;

TEST(TiktokenVocabulary, ReadsRanksWithGapsAndPlaceholders)
{
    // Rank 1 has a placeholder and rank 2 no line, so both become empty strings; the carriage
    // return and the blank line are accepted.
    const std::vector<std::string> tokens = TiktokenVocabulary::parse("IQ== 0\r\n= 1\n\nIg== 3\n");
    EXPECT_EQ(tokens, (std::vector<std::string>{"!", "", "", "\""}));
}

TEST(TiktokenVocabulary, RefusesMalformedLinesAndRanksTheFileCannotHold)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"IQ==", "expected a token and a rank"},
        {"IQ== x", "invalid rank"},
        {"IQ== -1", "invalid rank"},
        {"I!== 0", "invalid base64"},
        {"IQ== 0\nIg== 0", "rank given twice"},
        {"", "empty"},
        // 13 bytes asking for a table of four million entries.
        {"IQ== 4194303", "invalid rank"},
        {"IQ== 0\nIg== 2", "invalid rank"},
    };
    for (const auto& [contents, expected] : cases) {
        try {
            TiktokenVocabulary::parse(contents);
            ADD_FAILURE() << "accepted: " << contents;
        } catch (const TokenizerError& error) {
            // Only part of the message is compared, so the text around it may change.
            EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << contents << ": " << error.what();
        }
    }
}
