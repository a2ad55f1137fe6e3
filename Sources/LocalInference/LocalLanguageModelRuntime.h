#pragma once

#include "LocalInference/LanguageModelRuntime.h"

#include <QString>
#include <QStringList>

// The program's language-model runtime: the model's files from the model hub into its
// standard cache (a complete snapshot is used without the network), loaded on the CPU.
class LocalLanguageModelRuntime final : public LanguageModelRuntime {
public:
    // The files a model needs: configuration, weights (with their index) and tokenizer.
    static const QStringList modelFilePatterns;

    // endpoint empty: the hub client's default ($HF_ENDPOINT, else the public hub);
    // cacheRoot empty: the standard cache; threadCount 0: one per hardware thread.
    explicit LocalLanguageModelRuntime(QString endpoint = {}, QString cacheRoot = {}, int threadCount = 0);

    // The folder of the hub cache that a model's files are downloaded into; empty for a
    // repository name the hub would not accept. cacheRoot empty: the standard cache.
    static QString cacheFolder(const LanguageModelConfiguration& configuration, const QString& cacheRoot = {});

    Async<std::shared_ptr<const LanguageModelContainer>> load(LanguageModelConfiguration configuration) override;

private:
    QString endpoint_;
    QString cacheRoot_;
    int threadCount_;
};
