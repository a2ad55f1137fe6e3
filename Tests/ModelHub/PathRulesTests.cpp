/*
 * Checks, mostly with tables of inputs and expected results, which repository ids, revisions and
 * relative file paths are accepted, which paths a list of patterns selects, and how the
 * environment decides the cache root and the endpoint. The first three tests only pass strings to
 * functions. The last one changes environment variables of the whole process, so it runs in a
 * fixture that saves them beforehand and puts them back afterwards.
 */
#include "ModelHub/HubCache.h"
#include "ModelHub/HubClient.h"
#include "ModelHub/PathRules.h"
#include "ModelHub/RepositoryId.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace ModelHub;

TEST(RepositoryIdTest, FollowsTheHubsRules)
{
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"ggerganov/whisper.cpp", true},
        {"mlx-community/Qwen3-1.7B-4bit", true},
        {"gpt2", true},
        {"a_b/c_d", true},
        {"", false},
        {"org/", false},
        {"/name", false},
        {"a/b/c", false},
        {"org/na--me", false},
        {"org/na..me", false},
        {"org/-name", false},
        {"org/name.", false},
        {"org/name.git", false},
        {"org/na me", false},
        {"org/näme", false},
        {"../name", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RepositoryId::parse(QString::fromUtf8(c.text)).has_value(), c.valid) << c.text;
    // All 97 characters are allowed ones, so only the length can cause the refusal.
    EXPECT_FALSE(RepositoryId::parse(QString(97, u'a')).has_value());
    // The slash becomes a double dash here. As an id with a double dash of its own, such as
    // org/na--me, is refused, two ids cannot end up sharing a folder through it.
    EXPECT_EQ(RepositoryId::parse(QStringLiteral("mlx-community/Qwen3-1.7B-4bit"))->cacheFolderName(),
              QStringLiteral("models--mlx-community--Qwen3-1.7B-4bit"));
}

TEST(PathRulesTest, RevisionsAndFileNamesStayInsideTheirFolder)
{
    for (const char* revision : {"main", "v1.0", "refs/pr/1", "0123456789abcdef0123456789abcdef01234567"})
        EXPECT_TRUE(PathRules::isValidRevision(QString::fromUtf8(revision))) << revision;
    // A slash may stand inside a revision, as in refs/pr/1, but not at either end or twice in a
    // row.
    for (const char* revision : {"", "..", "a/../b", "/main", "main/", "a//b", "ma in", "a?b", "a%2Fb"})
        EXPECT_FALSE(PathRules::isValidRevision(QString::fromUtf8(revision))) << revision;

    // Two dots are refused only as a whole path component, so a..b is an ordinary name.
    for (const char* path : {"config.json", "sub/dir/model.bin", ".gitattributes", "a..b"})
        EXPECT_TRUE(PathRules::isSafeRelativePath(QString::fromUtf8(path))) << path;
    for (const char* path : {"", "/etc/passwd", "../evil", "a/../../evil", "a//b", "./a", "a/", "a\\b", "a\nb"})
        EXPECT_FALSE(PathRules::isSafeRelativePath(QString::fromUtf8(path))) << path;
    // The null character needs a QString put together by hand: a C string as in the table would
    // end at it and test just "a".
    EXPECT_FALSE(PathRules::isSafeRelativePath(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
}

TEST(PathRulesTest, PatternsMatchLikeTheHubClients)
{
    // An empty list selects every path. A pattern ending in a slash takes what lies below that
    // folder, so onnx/ selects onnx/sub/model.onnx but not onnx.json; other patterns must match
    // the whole path, not just its beginning.
    const struct {
        QStringList patterns;
        const char* path;
        bool selected;
    } cases[] = {
        {{}, "anything/at/all.bin", true},
        {{"*.json"}, "config.json", true},
        {{"*.json"}, "sub/dir/config.json", true}, // "*" crosses folders
        {{"*.json"}, "model.safetensors", false},
        {{"model*.safetensors"}, "model-00001-of-00002.safetensors", true},
        {{"*.json", "model*.safetensors"}, "model.safetensors", true},
        {{"onnx/"}, "onnx/sub/model.onnx", true},
        {{"onnx/"}, "onnx.json", false},
        {{"ggml-base.bin"}, "ggml-base.bin.extra", false},
        {{"?.txt"}, "a.txt", true},
        {{"[ab].txt"}, "c.txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathRules::matchesAnyPattern(c.patterns, QString::fromUtf8(c.path)), c.selected) << c.path;
}

class EnvironmentTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : names)
            saved_.append(qgetenv(name));
    }
    void TearDown() override
    {
        for (int i = 0; i < names.size(); ++i) {
            // qgetenv gives a null array for an unset variable and an empty one for a variable set
            // to nothing, so isNull() restores each state as it was.
            if (saved_[i].isNull())
                qunsetenv(names[i]);
            else
                qputenv(names[i], saved_[i]);
        }
    }
    void set(const char* name, const char* value)
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }

    const QList<const char*> names = {"HF_HUB_CACHE", "HF_HOME", "XDG_CACHE_HOME", "HF_ENDPOINT"};
    QList<QByteArray> saved_;
};

TEST_F(EnvironmentTest, CacheRootAndEndpointComeFromTheEnvironment)
{
    const QString home = QDir::homePath();
    const struct {
        const char* hubCache;
        const char* hfHome;
        const char* xdgCache;
        QString root;
    } cases[] = {
        {"/h/cache", "/h/home", "/x", "/h/cache"},
        {nullptr, "/h/home", "/x", "/h/home/hub"},
        {nullptr, "~/hf", nullptr, home + "/hf/hub"},
        {nullptr, nullptr, "/x", "/x/huggingface/hub"},
        {nullptr, nullptr, nullptr, home + "/.cache/huggingface/hub"},
    };
    // Each round sets or unsets all three variables, so neither the previous row nor the machine's
    // own settings can decide the result.
    for (const auto& c : cases) {
        set("HF_HUB_CACHE", c.hubCache);
        set("HF_HOME", c.hfHome);
        set("XDG_CACHE_HOME", c.xdgCache);
        EXPECT_EQ(HubCache::defaultRoot(), c.root);
    }

    set("HF_ENDPOINT", nullptr);
    EXPECT_EQ(HubClient().endpoint(), QStringLiteral("https://huggingface.co"));
    set("HF_ENDPOINT", "http://127.0.0.1:9/");
    // The slash at the end is dropped.
    EXPECT_EQ(HubClient().endpoint(), QStringLiteral("http://127.0.0.1:9"));
}
