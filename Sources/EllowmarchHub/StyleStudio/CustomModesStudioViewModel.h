#pragma once

#include "Base/Task.h"

#include <QObject>
#include <QString>

// The style studio's state: the frontmost application with the style preset the program
// would pick for it, read at creation, every 2 s and on request, and the preview the user
// selected. Main thread. The refresh loop holds the model weakly and ends when the model
// is destroyed.
class CustomModesStudioViewModel : public QObject {
    Q_OBJECT

public:
    static constexpr double pollSeconds = 2;

    // The preview pills' identifiers (the formal one differs from the preset identifier).
    static inline const QString casualChat = QStringLiteral("casual_chat");
    static inline const QString formalBusiness = QStringLiteral("formal_business");
    static inline const QString codeTechnical = QStringLiteral("code_technical");
    static inline const QString structuredNotes = QStringLiteral("structured_notes");

    explicit CustomModesStudioViewModel(QObject* parent = nullptr);
    ~CustomModesStudioViewModel() override;

    QString frontmostAppName() const { return frontmostAppName_; }
    QString detectedPreset() const { return detectedPreset_; }
    QString testInputText() const { return testInputText_; }
    QString selectedPreviewMode() const { return selectedPreviewMode_; }
    void setSelectedPreviewMode(const QString& mode);

    // Reads the frontmost application again; without one nothing changes.
    void refreshActiveApp();
    // The fixed rendering of the example message for a pill; the raw example for any other
    // identifier.
    QString previewText(const QString& mode) const;

signals:
    void changed();

private:
    QString frontmostAppName_ = QStringLiteral("Ellowmarch");
    QString detectedPreset_ = QStringLiteral("standard");
    QString testInputText_;
    QString selectedPreviewMode_ = casualChat;
    Task<> pollTask_;
};
