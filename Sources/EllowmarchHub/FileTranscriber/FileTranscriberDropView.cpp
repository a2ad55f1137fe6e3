/*
 * Lays out the file-transcription tab once and then keeps it in step with the model. Clicks and
 * drops go to the model, and its change signal leads back to refresh, which rewrites texts,
 * symbols and visibility from the model's current values. New state therefore belongs in the model
 * and its display in refresh. The build helpers must all have run before the first refresh, since
 * it uses the pointers they fill.
 */
#include "EllowmarchHub/FileTranscriber/FileTranscriberDropView.h"

#include "Base/Scheduler.h"
#include "EllowmarchHub/Components/FileTranscriberInfoCard.h"
#include "EllowmarchHub/FileTranscriber/FileDropZone.h"
#include "EllowmarchHub/Kit/CardFrame.h"
#include "EllowmarchHub/Kit/ClearFill.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "EllowmarchHub/Theme/SystemColor.h"
#include "Platform/Pasteboard.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

using Role = EllowmarchTheme::Role;

namespace {

SymbolButton::Look smallButton(const QString& symbol, ThemeColor foreground, ThemeColor background)
{
    SymbolButton::Look look;
    look.symbol = symbol;
    look.symbolSize = 10;
    look.font = HubFont::system(11, QFont::Medium);
    look.spacing = 5;
    look.horizontalPadding = 10;
    look.verticalPadding = 5;
    look.radius = 6;
    look.foreground = foreground;
    look.background = background;
    return look;
}

// Symbol and foreground change with the mark while background and measures stay. copyTitle must be
// given the same flag, so that icon and text agree.
SymbolButton::Look copyLook(bool copied)
{
    return smallButton(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
                       copied ? ThemeColor::of(SystemColor::green) : ThemeColor::of(Role::actionButtonForeground),
                       ThemeColor::of(Role::actionButtonBackground));
}

QString copyTitle(bool copied)
{
    return copied ? EllowmarchL10n::tr("Copied!", "Kopiert!") : EllowmarchL10n::tr("Copy", "Kopieren");
}

} // namespace

FileTranscriberDropView::FileTranscriberDropView(QWidget* parent) : QWidget(parent)
{
    // Both constructors end in build, as they differ only in where the model gets its speech
    // engine.
    build();
}

// Takes the engine from the caller, who can thus run the tab with something other than the shared
// one. The model is a member and gets no QObject parent, because a parent would try to delete it
// too.
FileTranscriberDropView::FileTranscriberDropView(FileTranscriberViewModel::SpeechEngine engine, QWidget* parent)
    : QWidget(parent), model_(std::move(engine))
{
    build();
}

QString FileTranscriberDropView::transcriptHeaderText(double duration)
{
    // QString::number ignores the system locale, hence the point in German as well: 75.26 becomes
    // "75.3".
    const QString seconds = QString::number(duration, 'f', 1);
    return EllowmarchL10n::tr(QStringLiteral("Transcript (%1 s of audio):").arg(seconds),
                              QStringLiteral("Transkript (%1 s Audio):").arg(seconds));
}

void FileTranscriberDropView::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(20);
    column->addWidget(makeHeading());
    column->addWidget(makeDropZone());
    transcriptSection_ = makeTranscriptSection();
    // The stretch factor lets the transcript fill the tab when shown; while it is hidden, the
    // trailing stretch takes the free height and keeps the cards up under the drop zone.
    column->addWidget(transcriptSection_, 1);
    infoCards_ = makeInfoCards();
    column->addWidget(infoCards_);
    column->addStretch();
    connect(&model_, &FileTranscriberViewModel::changed, this, &FileTranscriberDropView::refresh);
    // The model sends no signal for its starting values, so the first fill has to be asked for.
    refresh();
}

QWidget* FileTranscriberDropView::makeHeading()
{
    auto* heading = new QWidget(this);
    auto* column = new QVBoxLayout(heading);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QFont titleFont = HubFont::title2();
    titleFont.setBold(true);
    column->addWidget(new TextLabel(EllowmarchL10n::tr("Offline File Transcription", "Offline Datei-Transkription"),
                                    titleFont, ThemeColor::of(Role::textPrimary), heading));
    auto* subtitle = new TextLabel(
        EllowmarchL10n::tr("Transcribe voice memos, meetings, podcasts or video files 100% locally on your own "
                           "computer.",
                           "Transkribiere Sprachmemos, Interviews, Meetings oder Videos 100% lokal ohne Upload."),
        HubFont::subheadline(), ThemeColor::of(Role::textSecondary), heading);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    return heading;
}

QWidget* FileTranscriberDropView::makeDropZone()
{
    // The zone is both the painted area and the parent of the controls, so their layout sits on
    // the widget that takes the drop.
    dropZone_ = new FileDropZone(model_, this);
    dropZone_->setFixedHeight(150);
    auto* column = new QVBoxLayout(dropZone_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->setAlignment(Qt::AlignCenter);

    zoneSymbol_ = new SymbolLabel("arrow.down.doc", 28, ThemeColor::of(Role::textSecondary), dropZone_);
    column->addWidget(zoneSymbol_, 0, Qt::AlignHCenter);
    status_ = new TextLabel({}, HubFont::system(13, QFont::Medium), ThemeColor::of(Role::textPrimary), dropZone_);
    status_->setAlignment(Qt::AlignCenter);
    column->addWidget(status_);

    SymbolButton::Look choose;
    choose.symbol = QStringLiteral("folder");
    choose.symbolSize = 12;
    choose.font = HubFont::system(12, QFont::DemiBold);
    choose.spacing = 6;
    choose.horizontalPadding = 14;
    choose.verticalPadding = 7;
    choose.radius = 8;
    choose.foreground = ThemeColor::of(Role::actionButtonForeground);
    choose.background = ThemeColor::of(Role::actionButtonBackground);
    chooseButton_ =
        new SymbolButton(EllowmarchL10n::tr(QString::fromUtf8("Choose File (MP3, M4A, WAV, AAC, MP4, MOV)…"),
                                            QString::fromUtf8("Datei auswählen (MP3, M4A, WAV, AAC, MP4, MOV)…")),
                         choose, dropZone_);
    connect(chooseButton_, &SymbolButton::clicked, this, [this] { model_.chooseFile(); });
    column->addWidget(chooseButton_, 0, Qt::AlignHCenter);

    // Shares its place in the column with the choose button: refresh shows one and hides the
    // other, so both can be added here.
    progressRow_ = new QWidget(dropZone_);
    auto* progressLayout = new QHBoxLayout(progressRow_);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(10);
    progress_ = new QProgressBar(progressRow_);
    progress_->setTextVisible(false);
    progress_->setFixedSize(160, 6);
    progressLayout->addWidget(progress_);
    SymbolButton::Look cancel = smallButton({}, ThemeColor::of(Role::textPrimary), ThemeColor::of(Role::surfaceSubtle));
    cancelButton_ = new SymbolButton(EllowmarchL10n::tr("Cancel", "Abbrechen"), cancel, progressRow_);
    // Goes straight to the model: cancel ends the run there, and the change signal brings the
    // choose button back.
    connect(cancelButton_, &SymbolButton::clicked, &model_, &FileTranscriberViewModel::cancel);
    progressLayout->addWidget(cancelButton_);
    column->addWidget(progressRow_, 0, Qt::AlignHCenter);
    return dropZone_;
}

// Built even when there is no transcript; refresh hides the section until there is text, so its
// buttons cannot be clicked with nothing to copy or export.
QWidget* FileTranscriberDropView::makeTranscriptSection()
{
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    transcriptHeader_ =
        new TextLabel({}, HubFont::system(13, QFont::DemiBold), ThemeColor::of(Role::textPrimary), section);
    transcriptFileName_ = new TextLabel({}, HubFont::system(11), ThemeColor::of(Role::textSecondary), section);
    titles->addWidget(transcriptHeader_);
    titles->addWidget(transcriptFileName_);
    header->addLayout(titles);
    header->addStretch();

    copyButton_ = new SymbolButton(copyTitle(false), copyLook(false), section);
    connect(copyButton_, &SymbolButton::clicked, this, &FileTranscriberDropView::copyTranscript);
    const ThemeColor primary = ThemeColor::of(Role::textPrimary);
    const ThemeColor subtle = ThemeColor::of(Role::surfaceSubtle);
    textExportButton_ = new SymbolButton(".txt", smallButton("square.and.arrow.up", primary, subtle), section);
    connect(textExportButton_, &SymbolButton::clicked, this, [this] { model_.exportText(); });
    subtitleExportButton_ = new SymbolButton(".srt", smallButton("captions.bubble", primary, subtle), section);
    connect(subtitleExportButton_, &SymbolButton::clicked, this, [this] { model_.exportSRT(); });
    header->addWidget(copyButton_);
    header->addWidget(textExportButton_);
    header->addWidget(subtitleExportButton_);
    column->addLayout(header);

    CardFrame::Look look;
    look.radius = 10;
    look.borderWidth = 0.75;
    auto* frame = new CardFrame(look, section);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(10, 10, 10, 10);
    transcript_ = new QPlainTextEdit(frame);
    // Selecting and scrolling still work. Edits would have no effect elsewhere, because copy and
    // export read the model's text and not this widget.
    transcript_->setReadOnly(true);
    transcript_->setFrameShape(QFrame::NoFrame);
    transcript_->setFont(HubFont::system(13));
    // Turns off the viewport's own background so that the card behind can show through.
    transcript_->viewport()->setAutoFillBackground(false);
    ClearFill::apply(*transcript_);
    frameLayout->addWidget(transcript_);
    column->addWidget(frame, 1);
    return section;
}

QWidget* FileTranscriberDropView::makeInfoCards()
{
    auto* cards = new QWidget(this);
    auto* grid = new QGridLayout(cards);
    // The 8 on top adds to the column's spacing of 20, which sets the cards 28 below the drop
    // zone.
    grid->setContentsMargins(0, 8, 0, 0);
    grid->setSpacing(12);
    // Two cards to a row share its width equally.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // The last two numbers are row and column: the four cards fill a two by two grid from the
    // upper left.
    grid->addWidget(new FileTranscriberInfoCard(
                        "lock.shield", EllowmarchL10n::tr("100% Offline & Private", "100% Offline & Privat"),
                        EllowmarchL10n::tr("No cloud upload, zero API fees. Your files never leave your computer.",
                                           "Kein Cloud-Upload, keine API-Kosten. Deine Dateien verlassen deinen PC "
                                           "niemals."),
                        cards),
                    0, 0);
    grid->addWidget(new FileTranscriberInfoCard(
                        "waveform.path", EllowmarchL10n::tr("Audio & Video Formats", "Audio- & Video-Formate"),
                        EllowmarchL10n::tr("Supports MP3, M4A, WAV, AAC, MP4 and MOV. Audio tracks are extracted "
                                           "locally.",
                                           "Unterstützt MP3, M4A, WAV, AAC, MP4 und MOV. Tonspuren werden direkt "
                                           "lokal extrahiert."),
                        cards),
                    0, 1);
    grid->addWidget(new FileTranscriberInfoCard(
                        "captions.bubble", EllowmarchL10n::tr("Subtitle Export (.srt)", "Untertitel-Export (.srt)"),
                        EllowmarchL10n::tr("Export transcripts with precise timecodes for video editing or YouTube.",
                                           "Exportiere Transkripte mit präzisen Timecodes für Videoschnitt oder "
                                           "YouTube."),
                        cards),
                    1, 0);
    grid->addWidget(new FileTranscriberInfoCard(
                        "cpu", EllowmarchL10n::tr("CPU Inference", "CPU-Inferenz"),
                        EllowmarchL10n::tr("The Whisper speech recogniser runs on this computer's own processor: fast "
                                           "transcription with minimal battery drain.",
                                           "Die Whisper-Spracherkennung läuft auf dem Prozessor dieses Computers: "
                                           "schnelle Erkennung bei geringem Akkuverbrauch."),
                        cards),
                    1, 1);
    return cards;
}

void FileTranscriberDropView::copyTranscript()
{
    Pasteboard& pasteboard = Pasteboard::general();
    pasteboard.clearContents();
    pasteboard.writeItems({{{Pasteboard::plainTextType, model_.transcribedText().toUtf8()}}});
    model_.setCopied(true);
    // The tab may be closed before the 1.2 seconds are over, so the callback holds a QPointer,
    // which turns null when the model is destroyed.
    Scheduler::main().schedule(copiedMarkSeconds, [model = QPointer(&model_)] {
        if (model)
            model->setCopied(false);
    });
}

// Sets the dependent widgets afresh on each signal instead of tracking what changed, so it must
// stay cheap and repeatable: decoding one file can call it about a hundred times.
void FileTranscriberDropView::refresh()
{
    const bool running = model_.isTranscribing();
    zoneSymbol_->setSymbol(running ? QStringLiteral("waveform") : QStringLiteral("arrow.down.doc"));
    zoneSymbol_->setColor(ThemeColor::of(model_.isTargeted() ? Role::primaryAccent : Role::textSecondary));
    status_->setText(model_.statusText());
    chooseButton_->setVisible(!running);
    progressRow_->setVisible(running);
    // A known fraction gives a filling bar: 0.437 becomes 43, as the cast cuts off the decimals.
    if (const std::optional<double> fraction = model_.decodingProgress()) {
        progress_->setRange(0, 100);
        progress_->setValue(static_cast<int>(*fraction * 100));
    } else {
        // Minimum and maximum both at 0 make Qt show a busy bar, which covers the steps after
        // decoding, where the model has no fraction.
        progress_->setRange(0, 0);
    }

    // The transcript and the cards exclude each other, and the text alone decides, not whether a
    // run is going: an earlier transcript stays visible while the next file is worked on.
    const bool hasTranscript = !model_.transcribedText().isEmpty();
    transcriptSection_->setVisible(hasTranscript);
    infoCards_->setVisible(!hasTranscript);
    transcriptHeader_->setText(transcriptHeaderText(model_.audioDuration()));
    transcriptFileName_->setText(model_.fileName());
    // A hidden label takes no room, so an empty name leaves no gap under the header.
    transcriptFileName_->setVisible(!model_.fileName().isEmpty());
    // setPlainText resets the selection and scroll position, so it is called only for new text.
    // Otherwise a click on Copy, which changes just the mark, would send the reader back to the
    // top.
    if (transcript_->toPlainText() != model_.transcribedText())
        transcript_->setPlainText(model_.transcribedText());
    copyButton_->setText(copyTitle(model_.isCopied()));
    copyButton_->setLook(copyLook(model_.isCopied()));
}

bool FileTranscriberDropView::isProgressShown() const
{
    // isHidden tells whether the widget itself was hidden, so the answer holds even before the tab
    // is on screen, when isVisible would be false.
    return !progressRow_->isHidden();
}

bool FileTranscriberDropView::isTranscriptShown() const
{
    return !transcriptSection_->isHidden();
}

bool FileTranscriberDropView::areInfoCardsShown() const
{
    // refresh sets this opposite to isTranscriptShown, so exactly one of the two areas is meant to
    // be seen.
    return !infoCards_->isHidden();
}
