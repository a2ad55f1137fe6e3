/*
 * Drives the dictation controller from key press to inserted text, using the harness's fakes for
 * microphone, speech model, language model, keyboard, players and workspace. Key actions go
 * through the controller's queue, a recording's end starts the pipeline, and the tests read the
 * outcome from the panel states, the history, the pasted texts and the log. Time is virtual: a
 * test advances the scheduler to the end of a pause, calls settle() and then checks, while
 * runAll() also lets the delayed hiding of the panel happen. The later tests cover the key watch,
 * its permission poll, the scratchpad hot key and a missing speech model.
 */
#include "DictationHarness.h"

#include "Base/PreferredLanguages.h"
#include "Base/Task.h"
#include "CoreAudioEngine/AudioCaptureEvent.h"
#include "Support/FileSizeLimit.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/NotificationNames.h"
#include "SystemIntegration/SettingsKeys.h"

namespace {

class Dictation : public DictationHarness {};

TEST_F(Dictation, ReleaseOrCancelWithNothingRecordingChangesNothing)
{
    // Both endings come without a start. They must not reach the pipeline, whose first steps would
    // show up in the panel and the log.
    act(KeyAction::pushToTalkEnd);
    act(KeyAction::pushToTalkCancel);
    EXPECT_TRUE(hudStates().isEmpty());
    EXPECT_FALSE(controller_->isProcessing());
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_TRUE(traces_.isEmpty()) << traces_.join("\n").toStdString();
}

TEST_F(Dictation, ADictationIsTranscribedCleanedRecordedAndInsertedAtTheCursor)
{
    players_->launch(MediaPlayer::spotify, true);
    recognizer_->answer(QStringLiteral("hello world"));
    act(KeyAction::pushToTalkStart);
    EXPECT_TRUE(capture_.isRecording());
    EXPECT_FALSE(players_->isPlaying(MediaPlayer::spotify));
    speak(speech());
    act(KeyAction::pushToTalkEnd);

    EXPECT_EQ(pasted_, QStringList({"Hello world"}));
    ASSERT_EQ(history().size(), 1u);
    // The entry keeps both forms: the cleaned text, which is also what was pasted, and the words
    // as the model returned them.
    EXPECT_EQ(history()[0].text, "Hello world");
    EXPECT_EQ(history()[0].rawText, "hello world");
    EXPECT_EQ(history()[0].appName, "Editor");
    EXPECT_FALSE(history()[0].isCommandMode);
    ASSERT_EQ(transcribed_.size(), 1u);
    EXPECT_EQ(transcribed_[0],
              QVariantMap({{"text", "Hello world"}, {"rawText", "hello world"}, {"appName", "Editor"}}));
    EXPECT_TRUE(controller_->isProcessing()) << "released only after the pause";
    EXPECT_TRUE(hudOnScreen());

    // Ends the pause after the insertion. The processing flag is cleared and the music resumes at
    // this point, while the panel is checked after runAll(), since its hiding is scheduled
    // separately.
    scheduler_.advance(DictationController::insertedMessageSeconds);
    settle();
    EXPECT_FALSE(controller_->isProcessing());
    EXPECT_TRUE(players_->isPlaying(MediaPlayer::spotify));
    scheduler_.runAll();
    EXPECT_FALSE(hudOnScreen());
    EXPECT_EQ(hudStates(), QStringList({"recording", "processing: Transcribing...", "processing: Processing...",
                                        "finished: Inserted"}));
    EXPECT_EQ(sounds_.events().filter(" play"), QStringList({"Pop play", "Tink play"}));
    // The log carries placeholders instead of the application's name and style, whereas the traces
    // checked below spell out the dictated text and the target.
    EXPECT_EQ(logLines(), QStringList({"Aufnahme gestartet (Hands-Free: false, CommandMode: false).",
                                       "Aufnahme beendet. Starte Pipeline...",
                                       "Ziel-App: '<private>' -> Erkannter Stil: '<private>'"}));
    // The engine's own lines about its inference are left out.
    EXPECT_EQ(
        traces_.filter(QRegularExpression("Aufnahme beendet|Rohtext|Endergebnis|Injektion|injiziert")),
        QStringList({"[Ellowmarch] Audio-Aufnahme beendet (16000 Samples). Starte CPU-Transkription (Sprache: auto)...",
                     "[Ellowmarch] Whisper Rohtext (en): 'hello world'", "[Ellowmarch] Endergebnis: 'Hello world'",
                     "[Ellowmarch] Führe Text-Injektion in 'Editor' durch...",
                     "[Ellowmarch] Text erfolgreich injiziert!"}));
}

TEST_F(Dictation, SilenceOrAnEmptyTranscriptShowsItsMessageForAMomentAndRecordsNothing)
{
    const struct {
        std::vector<float> samples;
        QString answer;
        QString message;
    } cases[] = {{silence(), "unused", "error: No speech detected"}, {speech(), "", "error: No text recognized"}};
    for (const auto& [samples, answer, message] : cases) {
        SCOPED_TRACE(message.toStdString());
        // The cases share one controller, so the states of the previous round are dropped before
        // the next.
        hudStates_.clear();
        recognizer_->answer(answer);
        dictate(samples);
        EXPECT_EQ(hudStates().last(), message);
        EXPECT_TRUE(controller_->isProcessing());
        // Even a dictation without a result holds the processing flag for the time its message is
        // shown, and hides the panel afterwards.
        scheduler_.advance(DictationController::silenceMessageSeconds);
        settle();
        EXPECT_FALSE(controller_->isProcessing());
        scheduler_.runAll();
        EXPECT_FALSE(hudOnScreen());
    }
    EXPECT_TRUE(history().empty());
    EXPECT_TRUE(pasted_.isEmpty());
    EXPECT_EQ(recognizer_->transcriptions(), 1) << "silence never reaches the speech model";
}

// Every way a dictation ends once its recording stopped: the panel's last message, the
// history entry or none, when paused media plays again, when the processing flag is cleared
// and that the next dictation starts then. The snippet "formal" must stay out of a rewrite
// the language model gave for a selection.
TEST_F(Dictation, EveryExitOfThePipelineResumesMediaAndReleasesTheNextDictationOnTime)
{
    const RunningApplication browser{77, QStringLiteral("org.example.Browser"), QStringLiteral("Browser")};
    snippets_->add(QStringLiteral("formal"), QStringLiteral("SNIPPET"));
    // The answer contains the snippet's trigger on purpose. If snippets were expanded in a
    // rewrite, the last case would paste SNIPPET in place of the word.
    languageModel_->answer = QStringLiteral("A more formal note.");
    players_->launch(MediaPlayer::spotify, true);
    const struct Case {
        const char* name;
        std::function<void()> prepare;
        std::vector<float> samples;
        std::function<void()> beforeTheEnd;
        QString message;
        // The entry's text, inserted or not; none without an entry.
        std::optional<QString> entry;
        // How long the message stays; the processing flag is cleared then.
        double pause;
        // Whether paused media plays again only when the message goes.
        bool resumesAfterThePause;
    } cases[] = {
        {"empty recording", [] {}, {}, [] {}, "processing: Transcribing...", std::nullopt, 0, false},
        {"silence", [] {}, silence(), [] {}, "error: No speech detected", std::nullopt,
         DictationController::silenceMessageSeconds, true},
        {"empty transcript", [this] { recognizer_->answer(""); }, speech(), [] {}, "error: No text recognized",
         std::nullopt, DictationController::silenceMessageSeconds, true},
        {"failed transcription", [this] { recognizer_->fail("decoder exploded"); }, speech(), [] {},
         "error: Error: The speech model could not transcribe the recording.", std::nullopt,
         DictationController::errorResetSeconds, false},
        {"changed target", [this] { recognizer_->answer("hello world"); }, speech(),
         [this, browser] { workspace_.setFrontmostApplication(browser); }, "error: Target app changed", "Hello world",
         DictationController::refusedTargetMessageSeconds, false},
        {"failed paste", [this] { keyboard_.setFailing(true); }, speech(), [] {},
         "error: Paste failed – the text is on the clipboard", "Hello world",
         DictationController::refusedTargetMessageSeconds, false},
        {"inserted", [] {}, speech(), [] {}, "finished: Inserted", "Hello world",
         DictationController::insertedMessageSeconds, true},
        {"rewritten selection",
         [this] {
             // The selected text together with an instruction leads to the rewrite; the other
             // cases run without a selection and paste the dictated words.
             focusField(QStringLiteral("see you tomorrow"));
             recognizer_->answer(QStringLiteral("make this more formal"));
         },
         speech(), [] {}, "finished: Inserted", "A more formal note.", DictationController::insertedMessageSeconds,
         true},
    };
    // The cases run one after another on the same fixture, so entries and pastes are counted from
    // the values taken before each recording.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const size_t entries = history().size();
        const qsizetype pastes = pasted_.size();
        act(KeyAction::pushToTalkStart);
        // The recording must have paused the player, otherwise the later checks that it plays
        // again would pass without any resuming.
        ASSERT_FALSE(players_->isPlaying(MediaPlayer::spotify));
        speak(c.samples);
        // Runs between the speech and the release, which is where a change of target has to happen
        // to be noticed by the pipeline.
        c.beforeTheEnd();
        act(KeyAction::pushToTalkEnd);

        EXPECT_EQ(hudStates().last(), c.message);
        EXPECT_EQ(history().size(), entries + (c.entry ? 1 : 0));
        // The newest entry is at index 0. The size is checked again because the expectation above
        // does not stop the test, and an older entry would otherwise be compared.
        if (c.entry && history().size() > entries) {
            EXPECT_EQ(history()[0].text, *c.entry);
        }
        // An entry alone does not mean a paste: with a changed target or a failed paste the text
        // is in the history, but nothing is inserted. The message tells the two apart, since just
        // the inserted ones begin with finished.
        const QStringList inserted = c.message.startsWith("finished") ? QStringList{*c.entry} : QStringList();
        EXPECT_EQ(pasted_.mid(pastes), inserted);
        // Checks both sides of the limit: a hundredth of a second before the end the flag is still
        // set, and at the end it is cleared. The empty recording has a pause of 0 and must be
        // released at once, so it skips this block.
        if (c.pause > 0) {
            scheduler_.advance(c.pause - 0.01);
            settle();
            EXPECT_TRUE(controller_->isProcessing());
            // Before the pause ends, the player is silent in the cases that resume after it and
            // already playing in the others, such as the failed transcription.
            EXPECT_EQ(players_->isPlaying(MediaPlayer::spotify), !c.resumesAfterThePause);
            scheduler_.advance(0.01);
            settle();
        }
        EXPECT_FALSE(controller_->isProcessing());
        EXPECT_TRUE(players_->isPlaying(MediaPlayer::spotify));

        // Puts the fakes back to their normal state for the next case. The cases for a failed
        // paste and a plain insertion rely on this answer, as they set none themselves.
        recognizer_->answer(QStringLiteral("hello world"));
        keyboard_.setFailing(false);
        workspace_.setFrontmostApplication(editor);
        focusField();
        // The flag being cleared is not enough: a start that was really accepted proves that the
        // queue is free. Cancelling it leaves no entry behind.
        act(KeyAction::pushToTalkStart);
        EXPECT_TRUE(capture_.isRecording()) << "the next dictation starts";
        act(KeyAction::pushToTalkCancel);
        scheduler_.runAll();
        EXPECT_FALSE(hudOnScreen());
    }
}

TEST_F(Dictation, AnInstructionSpokenOverASelectionReplacesItWithTheLanguageModelsRewrite)
{
    focusField(QStringLiteral("see you tomorrow"));
    // The trigger is part of the spoken instruction. The trace checked at the end shows that the
    // command still reads "make this more formal" when it is carried out.
    snippets_->add(QStringLiteral("formal"), QStringLiteral("SNIPPET"));
    languageModel_->answer = QStringLiteral("I look forward to seeing you tomorrow.");
    recognizer_->answer(QStringLiteral("make this more formal"));
    dictate();
    scheduler_.runAll();

    EXPECT_EQ(pasted_, QStringList({"I look forward to seeing you tomorrow."}));
    EXPECT_TRUE(hudStates().contains("processing: Transforming..."));
    ASSERT_EQ(history().size(), 1u);
    // The entry is marked as a command, and its raw text is the instruction that was spoken, not
    // the selection it was applied to.
    EXPECT_TRUE(history()[0].isCommandMode);
    EXPECT_EQ(history()[0].rawText, "make this more formal");
    EXPECT_TRUE(languageModel_->userMessages.join(' ').contains("see you tomorrow"));
    EXPECT_TRUE(traces_.contains(
        "[Ellowmarch] Führe Voice Command Mode aus auf: 'see you tomorrow' mit Befehl: 'make this more formal'"));
}

TEST_F(Dictation, AnOrdinarySentenceOverASelectionIsCleanedPolishedAndExpandedAsUsual)
{
    focusField(QStringLiteral("old words"));
    snippets_->add(QStringLiteral("my address"), QStringLiteral("1 Main Street"));
    recognizer_->answer(QStringLiteral("send it to my address"));
    dictate();
    scheduler_.runAll();
    EXPECT_EQ(pasted_, QStringList({"Send it to 1 Main Street"}));
    EXPECT_TRUE(hudStates().contains("processing: Processing..."));
    // With the smart rewrite off the language model is not even loaded, although text is selected;
    // the selection matters only for an instruction.
    EXPECT_EQ(languageModel_->loads, 0);

    preferences_.setSmartRewriteEnabled(true);
    // The model's answer still contains "my address", and the pasted text has the street. Snippets
    // are therefore expanded after the polishing, on the model's output.
    languageModel_->answer = QStringLiteral("Please send it to my address.");
    dictate();
    scheduler_.runAll();
    EXPECT_EQ(pasted_.last(), "Please send it to 1 Main Street.");
    EXPECT_TRUE(hudStates().contains("processing: Polishing text..."));
    ASSERT_EQ(history().size(), 2u);
    EXPECT_FALSE(history()[0].isCommandMode);
}

TEST_F(Dictation, ATargetThatChangedDuringProcessingRefusesTheInsertionButKeepsTheHistoryEntry)
{
    act(KeyAction::pushToTalkStart);
    speak(speech());
    // The target is taken at the start of the recording and compared again before the insertion,
    // so a switch in between is caught.
    workspace_.setFrontmostApplication(
        RunningApplication{77, QStringLiteral("org.example.Browser"), QStringLiteral("Browser")});
    act(KeyAction::pushToTalkEnd);

    EXPECT_TRUE(pasted_.isEmpty());
    EXPECT_EQ(history().size(), 1u);
    EXPECT_EQ(hudStates().last(), "error: Target app changed");
    EXPECT_TRUE(logLines().contains(
        "Zielanwendung gewechselt: erwartet '<private>', aktiv '<private>'. Injektion abgebrochen."));
    EXPECT_TRUE(logLines().contains("Injektion blockiert: <private>"));
    scheduler_.advance(DictationController::refusedTargetMessageSeconds);
    settle();
    EXPECT_FALSE(controller_->isProcessing());

    // A context without an application id is refused whenever the one in front has one.
    workspace_.setFrontmostApplication(RunningApplication{5, std::nullopt, QStringLiteral("Unknown")});
    // The first refusal has both ids and they differ. Here the recording starts in an application
    // without one and ends in the editor, which must count as a change and not as an unknown that
    // matches.
    act(KeyAction::pushToTalkStart);
    speak(speech());
    workspace_.setFrontmostApplication(editor);
    act(KeyAction::pushToTalkEnd);
    EXPECT_EQ(hudStates().last(), "error: Target app changed");
    EXPECT_TRUE(pasted_.isEmpty());
}

TEST_F(Dictation, APasswordFieldOrBlockedApplicationAtTheEndRefusesTheInsertion)
{
    act(KeyAction::pushToTalkStart);
    speak(speech());
    // The field was an ordinary one when the recording began, so the check made at the start is
    // repeated before the insertion.
    focusField(std::nullopt, true);
    act(KeyAction::pushToTalkEnd);
    EXPECT_EQ(hudStates().last(), "error: Password field detected");
    // Finishes the first refusal's pause; a press made earlier would not start the second
    // recording right away.
    scheduler_.runAll();

    focusField();
    act(KeyAction::pushToTalkStart);
    speak(speech());
    blacklist_.add(editor.bundleIdentifier.value());
    act(KeyAction::pushToTalkEnd);
    EXPECT_EQ(hudStates().last(), "error: App blocked");
    EXPECT_TRUE(pasted_.isEmpty());
    // Both refusals keep the dictated text in the history, so it is not lost although nothing was
    // pasted.
    EXPECT_EQ(history().size(), 2u);
}

TEST_F(Dictation, WithQuickCopyOnThePillFollowsTheInsertedMessage)
{
    // Changes what follows the pause: instead of hiding, the panel turns into the pill with the
    // text of the dictation.
    preferences_.setQuickCopyEnabled(true);
    recognizer_->answer(QStringLiteral("note this"));
    dictate();
    EXPECT_EQ(hudStates().last(), "finished: Inserted");
    scheduler_.advance(DictationController::insertedMessageSeconds);
    settle();
    EXPECT_EQ(hudStates().last(), "quickCopy: Note this");
    EXPECT_TRUE(hudOnScreen());
}

// The history is written after the dictation's entry is added; a write that failed is told
// in the panel once, after the dictation's own message.
TEST_F(Dictation, AHistoryThatCannotBeSavedIsToldOnceAfterTheDictationsMessage)
{
    const auto dictateWithoutRoomForTheHistory = [this] {
        // The limit holds until the lambda returns, so the wait for the pending write belongs
        // inside it. Otherwise the write could happen after the limit is lifted and succeed.
        const FileSizeLimit limit(64);
        dictate();
        history_->waitForPendingWrites();
    };
    dictateWithoutRoomForTheHistory();
    scheduler_.advance(DictationController::insertedMessageSeconds);
    settle();
    // The order matters: the failed write is known early, but its message waits until the one for
    // the insertion has had its time.
    EXPECT_EQ(hudStates().mid(hudStates().size() - 2),
              QStringList({"finished: Inserted", "error: History cannot be saved: File too large"}));
    EXPECT_FALSE(controller_->isProcessing());
    EXPECT_EQ(pasted_.size(), 1);
    scheduler_.runAll();
    EXPECT_FALSE(hudOnScreen());

    // The second write fails in the same way but brings no further message. Both entries are still
    // in the list, since the failure concerns just the file.
    dictateWithoutRoomForTheHistory();
    scheduler_.runAll();
    EXPECT_EQ(hudStates().last(), "finished: Inserted");
    EXPECT_EQ(history().size(), 2u);
}

TEST_F(Dictation, AStartIsRefusedInAPasswordFieldOrABlockedApplicationAndWhenTheMicrophoneFails)
{
    players_->launch(MediaPlayer::spotify, true);
    focusField(std::nullopt, true);
    act(KeyAction::handsFreeToggle);
    EXPECT_FALSE(capture_.isRecording());
    EXPECT_TRUE(controller_->isHandsFreeMode()) << "a refused hands-free start leaves the mode set";
    EXPECT_EQ(hudStates(), QStringList({"error: Password field detected"}));
    // This press is spent on clearing the mode left by the refused start. It begins no recording,
    // and a further press is needed for that.
    act(KeyAction::pushToTalkStart);
    EXPECT_FALSE(controller_->isHandsFreeMode()) << "the next press only clears it";
    EXPECT_FALSE(capture_.isRecording());

    focusField();
    // The blocked entry is shorter than the editor's id, org.example.Editor, and still covers it.
    blacklist_.add(QStringLiteral("org.example"));
    act(KeyAction::pushToTalkStart);
    EXPECT_EQ(hudStates().last(), "error: App blocked");
    // The context is filled in even for a refused start, which is how the blocked application can
    // be read here.
    EXPECT_EQ(controller_->currentDeepContext()->bundleId, "org.example.Editor");
    EXPECT_TRUE(players_->isPlaying(MediaPlayer::spotify)) << "media is not paused for a refused start";
    scheduler_.advance(DictationController::refusalHideSeconds);
    scheduler_.runAll();
    EXPECT_FALSE(hudOnScreen());

    blacklist_.remove(QStringLiteral("org.example"));
    // Unlike the two refusals, this start passes the checks on field and application and fails at
    // the device. The music must be playing once everything has run.
    microphone_->setStartError(QStringLiteral("device busy"));
    act(KeyAction::pushToTalkStart);
    EXPECT_EQ(hudStates().last(), "error: Microphone error");
    EXPECT_TRUE(logLines().contains("Fehler beim Start der Aufnahme: <private>"));
    scheduler_.runAll();
    EXPECT_TRUE(players_->isPlaying(MediaPlayer::spotify));
    EXPECT_FALSE(hudOnScreen());
    // Two lines stand for the password field and the blocked application. The press that cleared
    // the mode and the microphone error add none.
    EXPECT_EQ(logLines().filter("Diktat blockiert").size(), 2);
}

// The refusal's hide belongs to the refusal: a recording started right after it keeps its panel.
TEST_F(Dictation, ADelayedHideLeavesANewerRecordingsPanelAlone)
{
    focusField(std::nullopt, true);
    act(KeyAction::pushToTalkStart);
    // The second start falls inside the time the refusal's message is shown, so the first hide is
    // still pending when the new recording takes over the panel.
    scheduler_.advance(1.0);
    focusField();
    act(KeyAction::pushToTalkStart);
    EXPECT_TRUE(capture_.isRecording());
    scheduler_.advance(2.0);
    settle();
    EXPECT_TRUE(hudOnScreen());
    EXPECT_EQ(hudStates().last(), "recording");
}

TEST_F(Dictation, AStopFromThePanelsButtonDuringThePipelineRunsNoSecondPipeline)
{
    act(KeyAction::handsFreeToggle);
    EXPECT_EQ(hudStates(), QStringList({"handsFree"}));
    speak(speech());
    // The second press and the release arrive after the take has been claimed. Each counter below
    // must show one run: one transcription, one entry, one paste and one line for the start of the
    // pipeline.
    pressStopButton();
    pressStopButton();
    act(KeyAction::pushToTalkEnd);
    scheduler_.runAll();

    EXPECT_EQ(pasted_.size(), 1);
    EXPECT_EQ(history().size(), 1u);
    EXPECT_EQ(recognizer_->transcriptions(), 1);
    EXPECT_EQ(hudStates().filter("error").size(), 0);
    EXPECT_EQ(logLines().count("Aufnahme beendet. Starte Pipeline..."), 1);
    EXPECT_FALSE(controller_->isHandsFreeMode());
}

TEST_F(Dictation, AFailedTranscriptionShowsTheErrorAndIgnoresPressesForTwoAndAHalfSeconds)
{
    recognizer_->fail(QStringLiteral("decoder exploded"));
    dictate();
    EXPECT_EQ(hudStates().last(), "error: Error: The speech model could not transcribe the recording.");
    EXPECT_TRUE(traces_.contains("[Ellowmarch] Pipeline-Fehler: The speech model could not transcribe the recording."));
    EXPECT_TRUE(logLines().contains("Fehler in der Transkriptionspipeline: <private>"));
    EXPECT_TRUE(history().empty());

    // The press comes 2.4 s into the pause of 2.5 s and is dropped, not kept for later: after the
    // last 0.1 s the flag is cleared and the panel goes away. A new press then records.
    scheduler_.advance(2.4);
    act(KeyAction::pushToTalkStart);
    EXPECT_FALSE(capture_.isRecording());
    scheduler_.advance(0.1);
    settle();
    EXPECT_FALSE(controller_->isProcessing());
    scheduler_.runAll();
    EXPECT_FALSE(hudOnScreen());
    act(KeyAction::pushToTalkStart);
    EXPECT_TRUE(capture_.isRecording());
}

TEST_F(Dictation, APressDuringAChainedPipelineWaitsButOneDuringAnOutsideStopIsIgnored)
{
    dictate();
    // After a key release the pipeline is part of the queue, so this press stands behind it and
    // takes effect when the pause is over.
    act(KeyAction::pushToTalkStart);
    EXPECT_FALSE(capture_.isRecording()) << "still waiting for the pipeline's pause";
    scheduler_.advance(DictationController::insertedMessageSeconds);
    settle();
    EXPECT_TRUE(capture_.isRecording());
    act(KeyAction::pushToTalkCancel);
    scheduler_.runAll();

    act(KeyAction::handsFreeToggle);
    speak(speech());
    // The button stops the recording outside the queue. The following press is handled at once,
    // finds the processing flag set and is dropped, so no third recording starts.
    pressStopButton();
    settle();
    act(KeyAction::pushToTalkStart);
    scheduler_.runAll();
    EXPECT_FALSE(capture_.isRecording());
    EXPECT_EQ(pasted_.size(), 2);
}

TEST_F(Dictation, ADoubleTapDiscardsTheFirstTakeAndRecordsHandsFree)
{
    players_->launch(MediaPlayer::spotify, true);
    // A double tap arrives as a start, a cancel and a hands-free toggle. The first take of 0.2 s
    // must disappear completely, including its context, and let the music play again.
    act(KeyAction::pushToTalkStart);
    speak(speech(0.2));
    act(KeyAction::pushToTalkCancel);
    EXPECT_FALSE(capture_.isRecording());
    EXPECT_FALSE(controller_->currentDeepContext());
    EXPECT_TRUE(players_->isPlaying(MediaPlayer::spotify));
    EXPECT_TRUE(logLines().contains("Erster Tap eines Double-Taps verworfen, keine Transkription."));

    act(KeyAction::handsFreeToggle);
    EXPECT_TRUE(capture_.isRecording());
    EXPECT_EQ(hudStates().last(), "handsFree");
    act(KeyAction::pushToTalkEnd);
    EXPECT_TRUE(capture_.isRecording()) << "a release does not end a hands-free recording";
    speak(speech());
    // In hands-free mode a new press, not a release, ends the recording.
    act(KeyAction::pushToTalkStart);
    scheduler_.runAll();
    EXPECT_EQ(pasted_.size(), 1);
    // The duration tells which take was kept: the second lasts one second, while the discarded one
    // had 0.2.
    EXPECT_TRUE(history().size() == 1 && history()[0].durationSeconds > 0.9);
}

TEST_F(Dictation, AnInterruptionDiscardsTheRecordingAndTheMaximumLengthTranscribesIt)
{
    players_->launch(MediaPlayer::spotify, true);
    act(KeyAction::handsFreeToggle);
    speak(speech());
    // A changed device setup throws the take away, although it holds enough speech for a
    // transcription. The hands-free mode ends with it, so the next toggle starts a new recording.
    microphone_->changeConfiguration();
    settle();
    EXPECT_FALSE(capture_.isRecording());
    EXPECT_FALSE(controller_->isHandsFreeMode());
    EXPECT_EQ(hudStates().last(), "error: Recording interrupted");
    EXPECT_TRUE(players_->isPlaying(MediaPlayer::spotify));
    scheduler_.runAll();
    EXPECT_FALSE(hudOnScreen());
    EXPECT_TRUE(pasted_.isEmpty());

    act(KeyAction::handsFreeToggle);
    // One second more than the limit is fed in. The recording stops by itself without a key
    // action, and what was recorded until then is transcribed and pasted.
    speak(speech(AudioCaptureService::maximumRecordingDuration + 1));
    scheduler_.runAll();
    EXPECT_TRUE(hudStates().contains("processing: Maximum length reached"));
    EXPECT_TRUE(
        logLines().contains("Maximale Aufnahmedauer von 10 Minuten erreicht. Aufnahme wird automatisch beendet."));
    EXPECT_EQ(pasted_.size(), 1);
    EXPECT_FALSE(controller_->isHandsFreeMode());
}

// The pipeline claims the take at once, but leaves the message that ended it in the panel for its
// moment; a double tap made meanwhile neither discards the take nor starts another.
TEST_F(Dictation, TheMaximumLengthMessageStaysForItsMomentWhileTheTakeIsAlreadyClaimed)
{
    act(KeyAction::handsFreeToggle);
    speak(speech(AudioCaptureService::maximumRecordingDuration + 1));
    EXPECT_FALSE(capture_.isRecording());
    // These are the two actions a double tap sends after its first press. Neither may touch the
    // take, as it already belongs to the pipeline.
    for (const KeyAction action : {KeyAction::pushToTalkCancel, KeyAction::handsFreeToggle}) {
        controller_->enqueueKeyAction(action);
        settle();
    }
    // Just before the message's time is over it is still the last state, which rules out that the
    // transcription's state replaced it early.
    scheduler_.advance(DictationController::maximumLengthMessageSeconds - 0.01);
    EXPECT_EQ(hudStates().last(), "processing: Maximum length reached");
    EXPECT_FALSE(capture_.isRecording());

    scheduler_.runAll();
    const QStringList states = hudStates();
    const qsizetype message = states.indexOf("processing: Maximum length reached");
    ASSERT_GE(message, 0);
    // The two states must follow each other directly, so neither of the extra key actions has put
    // anything into the panel between them.
    EXPECT_EQ(states.value(message + 1), "processing: Transcribing...");
    EXPECT_EQ(pasted_.size(), 1);
    EXPECT_EQ(history().size(), 1u);
}

TEST_F(Dictation, HoldingAndReleasingTheTriggerKeyRunsTheDictation)
{
    controller_->setupShortcutHandling();
    EXPECT_TRUE(logLines().contains("Shortcut-Überwachung aktiv."));
    keyTap_->press(MacKeyCode::rightOption);
    settle();
    // The key is held for half a second before the speech and the release. That makes it a hold,
    // whose release ends in a transcription, and not the first tap of a double tap.
    scheduler_.advance(0.5);
    speak(speech());
    keyTap_->release(MacKeyCode::rightOption);
    settle();
    scheduler_.runAll();
    EXPECT_EQ(pasted_, QStringList({"Hello world"}));
}

// Right Alt as AltGr: «@» is AltGr+Q. The take it started ends as if it never was, and «@@»
// typed quickly opens no hands-free recording.
TEST_F(Dictation, AKeyTypedWithTheTriggerKeyHeldLeavesNoTrace)
{
    controller_->setupShortcutHandling();
    players_->launch(MediaPlayer::spotify, true);
    // Plays one chord as the key tap reports it: trigger down, another key, trigger up. The
    // controller settles after each step, so the recording has really begun before the other key
    // ends it.
    const auto typeAt = [&] {
        keyTap_->press(MacKeyCode::rightOption);
        settle();
        keyTap_->pressOtherKey();
        settle();
        keyTap_->release(MacKeyCode::rightOption);
        settle();
    };
    typeAt();
    EXPECT_FALSE(capture_.isRecording());
    EXPECT_TRUE(players_->isPlaying(MediaPlayer::spotify));
    // Sounds of the first chord are dropped, so the count at the end covers what the second one
    // causes.
    sounds_.clearEvents();
    // Just 0.1 s lies between the two chords, close enough to be taken for a double tap if the
    // other key were not considered.
    scheduler_.advance(0.1);
    typeAt();
    scheduler_.runAll();
    EXPECT_FALSE(capture_.isRecording());
    EXPECT_FALSE(controller_->isHandsFreeMode());
    EXPECT_TRUE(players_->isPlaying(MediaPlayer::spotify));
    EXPECT_EQ(hudStates().filter("error").size() + hudStates().filter("processing").size(), 0)
        << hudStates().join(", ").toStdString();
    EXPECT_FALSE(hudOnScreen());
    EXPECT_TRUE(history().empty());
    EXPECT_EQ(sounds_.events().filter("Tink").size(), 0);

    // A chord on the second press of a double tap takes the hands-free recording with it.
    keyTap_->press(MacKeyCode::rightOption);
    keyTap_->release(MacKeyCode::rightOption);
    settle();
    typeAt();
    scheduler_.runAll();
    EXPECT_FALSE(capture_.isRecording());
    EXPECT_FALSE(controller_->isHandsFreeMode());
    // The chords must leave no state behind that would swallow or reinterpret an ordinary press.
    keyTap_->press(MacKeyCode::rightOption);
    settle();
    EXPECT_TRUE(capture_.isRecording()) << "the next press dictates as usual";
}

// With no key stored, switching to a layout whose right Alt is AltGr moves the watch to
// right Ctrl; a stored key stays whatever the layout.
TEST_F(Dictation, WhileNoKeyIsStoredTheKeyWatchFollowsTheLayout)
{
    controller_->setupShortcutHandling();
    EXPECT_EQ(shortcuts_->triggerKey(), TriggerKey::rightOption);
    keyboardLayout_.switchLayout(true);
    EXPECT_EQ(shortcuts_->triggerKey(), TriggerKey::rightCommand);
    EXPECT_TRUE(shortcuts_->hasEventTap());
    // Following the layout moves the running watch but stores nothing. If the key were written to
    // the defaults, it would count as chosen and later layout changes would be ignored.
    EXPECT_FALSE(defaults_.contains(SettingsKeys::triggerKey));

    preferences_.setTriggerKey(TriggerKey::rightOption);
    // The layout with AltGr is already active, so it is switched off and on again to produce a
    // real change for the stored key to withstand.
    keyboardLayout_.switchLayout(false);
    keyboardLayout_.switchLayout(true);
    EXPECT_EQ(shortcuts_->triggerKey(), TriggerKey::rightOption);
}

TEST_F(Dictation, TheTextsFollowTheInterfaceLanguage)
{
    PreferredLanguages::setOverride(QStringList{"de-DE"});
    recognizer_->answer(QStringLiteral("hallo welt"), QStringLiteral("de"));
    dictate();
    scheduler_.runAll();
    EXPECT_EQ(hudStates(), QStringList({"recording", "processing: Transkribiere...", "processing: Verarbeite...",
                                        "finished: Eingefügt"}));
    act(KeyAction::pushToTalkStart);
    speak(speech());
    // The other direction of a missing id: here the recording started in the editor, and the
    // application now in front has none. This is a change of target as well.
    workspace_.setFrontmostApplication(RunningApplication{5, std::nullopt, QStringLiteral("Other")});
    act(KeyAction::pushToTalkEnd);
    EXPECT_EQ(hudStates().last(), "error: Ziel-App gewechselt");
}

TEST_F(Dictation, TheModelStatusLineReadsEachStatusInBothLanguages)
{
    // The share of 0.429 must read 42%, so the percentage is cut off or rounded to whole numbers.
    // Each ready row ties a model's folder name to its readable label.
    const struct {
        InferenceStatus status;
        QString english;
        QString german;
    } cases[] = {
        {InferenceStatus::downloading(0.429f, "x"), "Whisper · Loading (42%)...", "Whisper · Lade (42%)..."},
        {InferenceStatus::loading("x"), "Whisper · Initializing model...", "Whisper · Initialisiere Modell..."},
        {InferenceStatus::ready("openai_whisper-large-v3_turbo"), "Whisper Large-v3-Turbo · Ready (CPU)",
         "Whisper Large-v3-Turbo · Bereit (CPU)"},
        {InferenceStatus::ready("openai_whisper-small"), "Whisper Small · Ready (CPU)", "Whisper Small · Bereit (CPU)"},
        {InferenceStatus::ready("openai_whisper-base"), "Whisper Base · Ready (CPU)", "Whisper Base · Bereit (CPU)"},
        {InferenceStatus::error("broken"), "Whisper · Error", "Whisper · Fehler"},
        {InferenceStatus::uninitialized(), "Whisper · Not loaded", "Whisper · Nicht geladen"},
    };
    for (const auto& [status, english, german] : cases) {
        EXPECT_EQ(DictationController::modelStatusText(status), english);
        PreferredLanguages::setOverride(QStringList{"de"});
        EXPECT_EQ(DictationController::modelStatusText(status), german);
        // Back to English, because each round checks the English text first.
        PreferredLanguages::setOverride(QStringList{"en"});
    }
}

TEST_F(Dictation, StatusReportsReachThePanelOnlyWhileADictationIsProcessed)
{
    QStringList lines;
    QObject::connect(controller_.get(), &DictationController::currentModelStatusTextChanged,
                     [&](const QString& line) { lines << line; });
    // No dictation is running, so the report changes the status line but not the panel. The
    // signal's first entry below comes from this call.
    controller_->handleModelStatusUpdate(InferenceStatus::downloading(0.5f, "Loading model (50%)..."));
    EXPECT_TRUE(hudStates().isEmpty());

    recognizer_->fail(QStringLiteral("no"));
    act(KeyAction::pushToTalkStart);
    speak(speech());
    controller_->enqueueKeyAction(KeyAction::pushToTalkEnd);
    // Stops short of runAll(), so the dictation still counts as processed when the two reports
    // arrive and both reach the panel.
    scheduler_.runUntilIdle();
    controller_->handleModelStatusUpdate(InferenceStatus::loading("Initializing..."));
    controller_->handleModelStatusUpdate(InferenceStatus::error("Model damaged"));
    EXPECT_EQ(hudStates().mid(hudStates().size() - 2),
              QStringList({"processing: Initializing...", "error: Model damaged"}));
    // The panel shows the report's own text, while the status line is worded from the kind of
    // status: "Initializing..." there becomes "Whisper · Initializing model..." here.
    EXPECT_EQ(lines, QStringList({"Whisper · Loading (50%)...", "Whisper · Initializing model...", "Whisper · Error"}));
    scheduler_.runAll();
    EXPECT_FALSE(hudOnScreen()) << "the error's reset still hides the panel";
}

TEST_F(Dictation, WithoutThePermissionThePollRecreatesTheKeyWatchOnceItIsGranted)
{
    int announced = 0;
    const auto observer = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::ellowMarchPermissionsChanged, [&](const Notification&) { ++announced; });
    // Permission and key tap are separate switches, which lets the test go through the middle
    // state where access is granted but the tap still cannot be created.
    keyboardAccess_.trusted = false;
    keyTap_->available = false;
    controller_->setupShortcutHandling();
    controller_->setupPermissionAutoRecovery();
    EXPECT_TRUE(controller_->isPermissionRecoveryPolling());

    // Three polls pass without the permission. They only look for it and do not try to start the
    // watch, as the count of attempts further down shows.
    scheduler_.advance(DictationController::permissionPollSeconds * 3);
    settle();
    EXPECT_EQ(announced, 0) << "no watch runs, so a missing permission changes nothing";

    keyboardAccess_.trusted = true;
    scheduler_.advance(DictationController::permissionPollSeconds);
    settle();
    EXPECT_TRUE(controller_->isPermissionRecoveryPolling()) << "the watch still cannot start";
    keyTap_->available = true;
    sounds_.clearEvents();
    scheduler_.advance(DictationController::permissionPollSeconds);
    settle();
    EXPECT_TRUE(shortcuts_->hasEventTap());
    EXPECT_FALSE(controller_->isPermissionRecoveryPolling());
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(sounds_.events(), QStringList({"Tink stop", "Tink play"}));
    // One attempt failed with the tap unavailable and one succeeded; the polls before the
    // permission made none.
    EXPECT_EQ(logLines().filter("Aktiviere CGEventTap").size(), 2);
    EXPECT_EQ(logLines().count("Berechtigungs-Polling beendet."), 1);

    // Withdrawn while the watch runs: the next activation stops it and tells the hub.
    keyboardAccess_.trusted = false;
    controller_->applicationDidBecomeActiveHandler();
    EXPECT_FALSE(shortcuts_->isMonitoring());
    EXPECT_EQ(announced, 2);
    // The watch is already stopped, so a second activation finds nothing new and announces
    // nothing.
    controller_->applicationDidBecomeActiveHandler();
    EXPECT_EQ(announced, 2);
    // The observer writes to a local variable and must be removed before the test returns.
    NotificationCenter::defaultCenter().removeObserver(observer);
}

TEST_F(Dictation, ThePollGivesUpAfterTwentyAttemptsAndAWatchAtLaunchNeedsNoPoll)
{
    keyTap_->available = false;
    controller_->setupShortcutHandling();
    controller_->setupPermissionAutoRecovery();
    // The time would be enough for 25 polls, but the attempts end at 20, and the line about giving
    // up is logged once.
    scheduler_.advance(DictationController::permissionPollSeconds * 25);
    settle();
    EXPECT_FALSE(controller_->isPermissionRecoveryPolling());
    EXPECT_EQ(logLines().filter("Aktiviere CGEventTap").size(), 20);
    EXPECT_EQ(logLines().count("CGEventTap konnte trotz erteilter Berechtigung nicht erstellt werden. Polling wird "
                               "beendet."),
              1);
    controller_->applicationDidBecomeActiveHandler();
    EXPECT_EQ(logLines().filter("Aktiviere CGEventTap").size(), 21) << "an activation still tries once";

    keyTap_->available = true;
    controller_->applicationDidBecomeActiveHandler();
    EXPECT_TRUE(shortcuts_->hasEventTap());
    // From here the watch runs. Setting up the recovery must then start no poll, and the line
    // count is kept to show that an activation does no work either.
    const qsizetype lines = logLines().size();
    controller_->setupPermissionAutoRecovery();
    controller_->applicationDidBecomeActiveHandler();
    EXPECT_FALSE(controller_->isPermissionRecoveryPolling());
    EXPECT_EQ(logLines().size(), lines) << "with the watch running an activation logs nothing";
}

TEST_F(Dictation, TheScratchpadHotKeyFollowsTheSavedShortcut)
{
    controller_->setupShortcutHandling();
    controller_->setupGlobalScratchpadHotkey();
    ASSERT_TRUE(controller_->scratchpadHotKeyIdentifier());
    EXPECT_EQ(hotKeySystem_->active().size(), 1u);
    const auto& registered = hotKeySystem_->active().begin()->second;
    hotKeySystem_->press(registered.key, registered.modifiers);
    settle();
    EXPECT_EQ(windows_.requests, QStringList({"scratchpad"}));

    int rebuilds = 0;
    QObject::connect(controller_.get(), &DictationController::statusMenuRebuildRequested, [&] { ++rebuilds; });
    // Saving is enough to swap the hot key: the old one is taken off, the new one registered and
    // the menu asked to rebuild once.
    CustomShortcutModel::optionShiftS().save(defaults_);
    EXPECT_EQ(hotKeySystem_->active().size(), 1u);
    EXPECT_EQ(hotKeySystem_->unregisterCalls, 1);
    EXPECT_EQ(rebuilds, 1);

    // Marks the next combination as taken by another program, so its registration fails.
    hotKeySystem_->heldByOthers.insert(
        {CustomShortcutModel::commandShiftS().keyCode, CustomShortcutModel::commandShiftS().carbonModifiers});
    CustomShortcutModel::commandShiftS().save(defaults_);
    // The former hot key was taken off before the new one was tried, so after the failure none is
    // left. That was the second removal; disabling the shortcut and shutting down add no third.
    EXPECT_FALSE(controller_->scratchpadHotKeyIdentifier());
    EXPECT_TRUE(logLines().contains("Scratchpad shortcut <private> could not be registered; it is already in use."));

    CustomShortcutModel::disabled().save(defaults_);
    EXPECT_TRUE(hotKeySystem_->active().empty());
    EXPECT_EQ(logLines().last(), "Scratchpad shortcut disabled.");
    controller_->shutDown();
    EXPECT_EQ(hotKeySystem_->unregisterCalls, 2) << "nothing registered, nothing to take off";
}

TEST_F(Dictation, ANewTriggerKeyReachesTheRunningKeyWatch)
{
    controller_->setupShortcutHandling();
    // The key is changed in the preferences, not in the shortcut manager, and must arrive there
    // without a new setup while the tap stays in place.
    preferences_.setTriggerKey(TriggerKey::rightCommand);
    EXPECT_EQ(shortcuts_->triggerKey(), TriggerKey::rightCommand);
    EXPECT_TRUE(shortcuts_->hasEventTap());
    EXPECT_TRUE(logLines().contains("ShortcutManager TriggerKey live aktualisiert auf: <private>"));
}

// Runs the harness without an available speech model, so the first load has already failed when a
// test begins.
class DictationWithoutModel : public DictationHarness {
protected:
    DictationWithoutModel() : DictationHarness(false) {}
};

TEST_F(DictationWithoutModel, TheHudFollowsTheModelDownloadAndTheDictationStillGoesThrough)
{
    EXPECT_EQ(controller_->currentModelStatusText(), "Whisper · Error");
    EXPECT_TRUE(controller_->currentModelFailure().startsWith("Loading failed: "))
        << controller_->currentModelFailure().toStdString();
    EXPECT_EQ(logLines().filter("Initialer Modell-Download fehlgeschlagen").size(), 1);
    // The reason for the failure has to appear in plain text in the log, unlike the application
    // names, which are replaced by a placeholder.
    EXPECT_TRUE(logLines().filter("<private>").filter("Modell-Download").isEmpty()) << "the reason is not readable";
    // Makes the model available after the failed first attempt. The dictation that follows has to
    // cause a new load, as nothing else here asks for one.
    publishModel();
    act(KeyAction::pushToTalkStart);
    speak(speech());
    act(KeyAction::pushToTalkEnd);
    // The download takes an unknown number of steps, so the clock moves on by 0.05 s at a time
    // until the text is pasted. After 500 steps, 25 s of virtual time, the loop gives up and the
    // comparison below fails.
    for (int i = 0; i < 500 && pasted_.isEmpty(); ++i) {
        scheduler_.advance(0.05);
        settle();
    }
    EXPECT_EQ(pasted_, QStringList({"Hello world"}));
    const QStringList states = hudStates();
    // Stops the test here if too few states arrived, because the next line reads by index.
    ASSERT_GE(states.size(), 4);
    EXPECT_EQ(states[1], "processing: Loading model...");
    EXPECT_FALSE(states.filter(QRegularExpression(R"(^processing: Loading model \(\d+%\)\.\.\.$)")).isEmpty())
        << states.join(" | ").toStdString();
    EXPECT_EQ(controller_->currentModelStatusText(), "Whisper Base · Ready (CPU)");
    // The successful load must also clear the old failure text, or the interface would show a
    // ready model together with an error.
    EXPECT_TRUE(controller_->currentModelFailure().isEmpty());
}

} // namespace
