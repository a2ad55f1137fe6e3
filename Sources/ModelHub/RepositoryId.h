#pragma once

#include <QString>
#include <optional>

namespace ModelHub {

// A model repository's identifier, "organisation/name" or a bare "name", checked by the
// hub's own rules before it reaches a URL or a path: letters, digits, "_", "-" and ".",
// neither "--" nor "..", no "-" or "." at either end of a part, no ".git" at the end,
// at most 96 characters.
class RepositoryId {
public:
    static std::optional<RepositoryId> parse(const QString& text);

    QString text() const { return text_; }
    // The repository's folder in the standard cache: "models--organisation--name".
    QString cacheFolderName() const;

    bool operator==(const RepositoryId&) const = default;

private:
    explicit RepositoryId(QString text) : text_(std::move(text)) {}

    QString text_;
};

} // namespace ModelHub
