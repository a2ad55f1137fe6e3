#pragma once

#include "EllowmarchHub/FileTranscriber/FileTranscriberViewModel.h"

#include <QWidget>

class FileDropZone;
class QPlainTextEdit;
class QProgressBar;
class SymbolButton;
class SymbolLabel;
class TextLabel;

// The file-transcription tab: a heading, the drop zone with the status line and either
// the choose-file button or the progress of the run (with its cancel button), and below it
// the last transcript with copy and export buttons, or four cards telling what the tab
// offers while there is no transcript. Owns its model.
class FileTranscriberDropView : public QWidget {
    Q_OBJECT

public:
    // How long the copy button shows that it copied.
    static constexpr double copiedMarkSeconds = 1.2;

    explicit FileTranscriberDropView(QWidget* parent = nullptr);
    explicit FileTranscriberDropView(FileTranscriberViewModel::SpeechEngine engine, QWidget* parent = nullptr);

    FileTranscriberViewModel& viewModel() { return model_; }

    FileDropZone& dropZone() const { return *dropZone_; }
    const SymbolLabel& zoneSymbol() const { return *zoneSymbol_; }
    const TextLabel& status() const { return *status_; }
    SymbolButton& chooseButton() const { return *chooseButton_; }
    SymbolButton& cancelButton() const { return *cancelButton_; }
    bool isProgressShown() const;
    bool isTranscriptShown() const;
    bool areInfoCardsShown() const;
    const TextLabel& transcriptHeader() const { return *transcriptHeader_; }
    const TextLabel& transcriptFileName() const { return *transcriptFileName_; }
    QPlainTextEdit& transcript() const { return *transcript_; }
    SymbolButton& copyButton() const { return *copyButton_; }
    SymbolButton& textExportButton() const { return *textExportButton_; }
    SymbolButton& subtitleExportButton() const { return *subtitleExportButton_; }

    // "Transcript (12.3 s of audio):": one decimal and a point in both languages.
    static QString transcriptHeaderText(double duration);

private:
    void build();
    QWidget* makeHeading();
    QWidget* makeDropZone();
    QWidget* makeTranscriptSection();
    QWidget* makeInfoCards();
    void copyTranscript();
    void refresh();

    FileTranscriberViewModel model_;
    FileDropZone* dropZone_ = nullptr;
    SymbolLabel* zoneSymbol_ = nullptr;
    TextLabel* status_ = nullptr;
    SymbolButton* chooseButton_ = nullptr;
    QWidget* progressRow_ = nullptr;
    QProgressBar* progress_ = nullptr;
    SymbolButton* cancelButton_ = nullptr;
    QWidget* transcriptSection_ = nullptr;
    TextLabel* transcriptHeader_ = nullptr;
    TextLabel* transcriptFileName_ = nullptr;
    QPlainTextEdit* transcript_ = nullptr;
    SymbolButton* copyButton_ = nullptr;
    SymbolButton* textExportButton_ = nullptr;
    SymbolButton* subtitleExportButton_ = nullptr;
    QWidget* infoCards_ = nullptr;
};
