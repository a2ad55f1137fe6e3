#pragma once

#include <QString>
#include <QStringList>

// The runtime's entry for a model: where the hub keeps it and which tokens besides the
// model's own end its answers.
struct LanguageModelConfiguration {
    QString repository;
    QString revision;
    QStringList extraEndOfSequenceTokens;

    // "mlx-community/Qwen3-1.7B-4bit" at "main", ending also at the end of a turn.
    static LanguageModelConfiguration qwen3();
};
