#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The spoken punctuation, layout and filler rules of one dictation language. Word lists
// are lower case and compared with normalised words (see SpokenCommandEngine).
struct SpokenCommandRules {
    // One spoken command: a regular-expression fragment (matched case-insensitively, as a
    // whole word) and the literal text that takes its place.
    struct Command {
        QString pattern;
        QString replacement;
    };

    std::vector<Command> commands;
    QSet<QString> blockedBefore;
    QSet<QString> blockedAfter;
    QStringList blockedAfterPrefixes;
    QSet<QString> numberWords;
    QStringList adjectiveEndings; // empty: no adjective-chain test
    bool adjectiveChainRequiresLowercase = false;
    QSet<QString> adjectiveChainAdverbs;
    QStringList fillerPatterns;
    // Keyed by the exact pattern of a command: words that may stand before it although
    // they are in blockedBefore.
    QHash<QString, QSet<QString>> allowedBeforeByCommand;

    static const SpokenCommandRules& german();
    static const SpokenCommandRules& english();
    static const SpokenCommandRules& french();
    static const SpokenCommandRules& spanish();
    static const SpokenCommandRules& italian();
    static const SpokenCommandRules& portuguese();
    static const SpokenCommandRules& dutch();
    static const SpokenCommandRules& polish();

    static const QStringList& supportedLanguageCodes();
    // The rules of a bare, lower-cased language code ("DE" counts, "de-DE" does not).
    static const SpokenCommandRules* forLanguage(const std::optional<QString>& languageCode);
};
