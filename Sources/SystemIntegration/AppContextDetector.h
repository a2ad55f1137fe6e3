#pragma once

#include <QString>
#include <optional>

// Chooses the writing style for a target application from its identifier and name.
namespace AppContextDetector {

inline const QString casualChat = QStringLiteral("casual_chat");
inline const QString codeTechnical = QStringLiteral("code_technical");
inline const QString formalEmail = QStringLiteral("formal_email");
inline const QString structuredNotes = QStringLiteral("structured_notes");
inline const QString standard = QStringLiteral("standard");

// One of the five preset identifiers above; an absent value matches no keyword.
QString resolvePreset(const std::optional<QString>& bundleId, const std::optional<QString>& appName);

} // namespace AppContextDetector
