#pragma once

#include "EllowmarchHub/Services/Snippet.h"
#include "EllowmarchHub/Services/StoreFile.h"
#include "Base/Logger.h"

#include <mutex>
#include <vector>

// The snippets in stored order, mirrored to a JSON file, and their expansion in dictated
// text. Callable from any thread. Changes write the whole file at once on the caller's
// thread, under the lock, so the file follows the order of the changes. When the list is
// empty after loading (no file, an unreadable one, or the user deleted every snippet), the
// two default snippets are added in the interface language and written.
class SnippetManager {
public:
    // Loads the file, and seeds the defaults, before returning.
    explicit SnippetManager(QString filePath);

    // The store over <Application Support>/Ellowmarch/snippets.json, made on first use, or
    // the one a test installed (nullptr restores the default).
    static SnippetManager& shared();
    static void setShared(SnippetManager* manager);

    std::vector<Snippet> allSnippets() const;
    // Appends the texts as they are; no check for empty or repeated triggers.
    void add(const QString& trigger, const QString& expansion);
    // Removes the snippet with that id; writes the file even when none matched.
    void deleteSnippet(const QUuid& id);

    // Replaces each snippet's trigger phrase, in stored order, wherever it stands as whole
    // words in any case, by the expansion as it is. A later snippet's trigger is also found
    // inside an earlier snippet's expansion.
    QString expandSnippets(const QString& text) const;

private:
    void loadFromDisk();
    void saveToDisk();

    Logger logger_;
    mutable std::mutex lock_;
    StoreFile file_;
    std::vector<Snippet> snippets_;
};
