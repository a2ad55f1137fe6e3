#include "EllowmarchHub/Components/LuxuryPrimaryButton.h"
#include "EllowmarchHub/Hub/EllowmarchHubController.h"
#include "EllowmarchHub/Hub/EllowmarchHubMainView.h"
#include "EllowmarchHub/HubTestEnvironment.h"
#include "EllowmarchHub/Linux/ScreenshotLooks.h"
#include "EllowmarchHub/Onboarding/OnboardingView.h"
#include "EllowmarchHub/Onboarding/OnboardingViewModel.h"
#include "EllowmarchHub/Onboarding/OnboardingWindow.h"
#include "EllowmarchHub/Scratchpad/ScratchpadController.h"
#include "EllowmarchHub/Settings/ApplicationChooser.h"
#include "EllowmarchHub/ShownTexts.h"
#include "EllowmarchHub/Theme/ThemedApplication.h"
#include "EllowmarchHub/Theme/ThemedWindow.h"
#include "LocalInference/WhisperEngine.h"
#include "Platform/Linux/QtAlerts.h"
#include "Platform/Linux/QtOpenPanel.h"
#include "Platform/Testing/FakeMicrophoneAccess.h"
#include "Platform/Testing/FakeSystemSettings.h"
#include "Support/TextContrast.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QApplication>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QListView>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>

namespace {

using ScreenshotLooks::keep;

// Every window of the program at its smallest size, in each of its states, with its texts read
// where they are drawn.
class ReadableWindowsTest : public HubTestEnvironment {
protected:
    ReadableWindowsTest()
    {
        WhisperEngine::Environment environment;
        environment.modelsFolder = models.path();
        environment.defaults = &defaults;
        engine = WhisperEngine::create(WhisperModelVariant::base, TranscriptionLanguage::english(), environment);
        WhisperEngine::setShared(engine.get());
        ThemedApplication::follow();
    }
    ~ReadableWindowsTest() override
    {
        QApplication::setPalette(QPalette());
        WhisperEngine::setShared(nullptr);
    }

    // Is shown each window, in each of its states, with a name for it.
    using See = std::function<void(QWidget&, const QString&)>;

    void visitHub(const See& see)
    {
        modelStatus.update(InferenceStatus::ready("base"));
        history.add("Let's meet at ten tomorrow in the small conference room, and bring the quarterly figures.",
                    "lets meet at ten tomorrow in the small conference room and bring the quarterly figures", "Slack",
                    false, 6.0);
        history.add(QString::fromUtf8("Das Café ist ab Montag wieder geöffnet."),
                    QString::fromUtf8("das café ist ab montag wieder geöffnet"), "Notes", true, 3.0);
        ScratchpadController scratchpad;
        EllowmarchHubController controller;
        QMainWindow window;
        window.setCentralWidget(new EllowmarchHubMainView(controller, modelStatus, scratchpad));
        ThemedWindow::follow(window);
        window.show();
        window.resize(window.minimumSizeHint().expandedTo(window.minimumSize()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (const EllowmarchHubTab& tab : EllowmarchHubTab::allCases()) {
            controller.setSelectedTab(tab);
            QApplication::processEvents();
            see(window, "hub " + tab.id());
        }
    }

    void visitScratchpad(const See& see)
    {
        ScratchpadController scratchpad;
        scratchpad.showScratchpad();
        QMainWindow* window = scratchpad.window();
        window->resize(window->minimumSize());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        see(*window, "scratchpad");
    }

    void visitOnboarding(const See& see)
    {
        defaults.remove(SettingsKeys::language);
        defaults.remove(SettingsKeys::triggerKey);
        auto* view = new OnboardingView([] {}, modelStatus, defaults);
        OnboardingWindow window(view);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (int step = 1; step <= OnboardingViewModel::stepCount; ++step) {
            // Each step fades in; halfway its texts are faint.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !window.findChild<QGraphicsOpacityEffect*>(); }));
            see(window, QStringLiteral("onboarding %1").arg(step));
            if (step < OnboardingViewModel::stepCount)
                view->continueButton().click();
        }
        view->viewModel().didReceiveTranscribedText(QStringLiteral("Hello Ellowmarch, testing my first dictation!"));
        QApplication::processEvents();
        see(window, QStringLiteral("onboarding practice"));
    }

    void visitChooser(const See& see)
    {
        ApplicationChooser chooser;
        chooser.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
        see(chooser, "app chooser");
    }

    // A standard dialog that runs modally: seen once it is on screen, then closed.
    static void visitModal(const std::function<void()>& run, const QString& name, const See& see)
    {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->isVisible())
                return;
            poll.stop();
            QTest::qWait(50);
            see(*dialog, name);
            dialog->close();
        });
        poll.start(10);
        run();
    }

    void visitEverything(const See& see)
    {
        visitHub(see);
        visitScratchpad(see);
        visitOnboarding(see);
        visitChooser(see);
        visitModal(
            [] {
                QtAlerts().runModal(
                    {Alert::Style::warning, "Clear Scratchpad?", "This cannot be undone.", {}, {"Clear", "Cancel"}});
            },
            "alert", see);
        visitModal(
            [] {
                QtOpenPanel().run({"Select Audio or Video File", {}, {"Audio (*.wav)"}});
            },
            "file dialog", see);
    }

    QTemporaryDir models;
    std::shared_ptr<WhisperEngine> engine;
    FakeMicrophoneAccess microphone;
    FakeSystemSettings systemSettings;
};

std::vector<ShownTexts::Text> textsOf(QWidget& window)
{
    std::vector<ShownTexts::Text> texts = ShownTexts::of(window);
    for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
        if (view->isVisible() && view->window() == &window) {
            for (const ShownTexts::Text& item : ShownTexts::ofItems(*view, 20))
                texts.push_back(item);
        }
    }
    return texts;
}

struct Reading {
    QColor canvas;
    std::vector<double> contrasts;
};

// The window's picture, and every text's contrast in the picture of its root.
Reading read(QWidget& window, const std::vector<ShownTexts::Text>& texts)
{
    std::map<QWidget*, QImage> pictures{{&window, window.grab().toImage()}};
    Reading reading{TextContrast::background(pictures[&window], window.rect()), {}};
    for (const ShownTexts::Text& text : texts) {
        if (!pictures.contains(text.root))
            pictures[text.root] = text.root->grab().toImage();
        reading.contrasts.push_back(TextContrast::rendered(pictures[text.root], text.area));
    }
    return reading;
}

// Each window is read in the light appearance, then in the dark one it switches to while it
// is open. In dark it is dark, and every text stands out from its background at least 0.6
// times as much as in light, up to the 4.5:1 of well readable text: the accent colour, the
// same in both appearances, loses about a third of its contrast on the dark surfaces, while
// a text that keeps its light colour on a dark surface keeps almost none.
TEST_F(ReadableWindowsTest, EveryTextStandsOutFromItsBackgroundInTheDarkAppearance)
{
    visitEverything([&](QWidget& window, const QString& name) {
        const std::vector<ShownTexts::Text> texts = textsOf(window);
        desktop.setColorScheme(DesktopAppearance::ColorScheme::light);
        QApplication::processEvents();
        const Reading light = read(window, texts);
        desktop.setColorScheme(DesktopAppearance::ColorScheme::dark);
        QApplication::processEvents();
        const Reading dark = read(window, texts);
        keep(window, QStringLiteral("readable %1 dark").arg(name));

        EXPECT_GT(TextContrast::luminance(light.canvas), 0.5) << name.toStdString();
        EXPECT_LT(TextContrast::luminance(dark.canvas), 0.05) << name.toStdString();
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_GE(dark.contrasts[i], 0.6 * std::min(light.contrasts[i], 4.5))
                << name.toStdString() << ": " << texts[i].describe() << " stands out " << light.contrasts[i]
                << ":1 in light";
        }
    });
}

} // namespace

namespace {

// In both languages, no text a user must read is elided or drawn past its widget's edge, nor
// hidden by a parent where no scrolling brings it into view, at the windows' smallest sizes.
TEST_F(ReadableWindowsTest, NoTextIsCutOffAtTheSmallestSizeInEitherLanguage)
{
    for (const char* language : {"en", "de"}) {
        PreferredLanguages::setOverride(QStringList{language});
        visitEverything([&](QWidget& window, const QString& name) {
            keep(window, QStringLiteral("readable %1 %2").arg(name, language));
            for (const ShownTexts::Text& text : ShownTexts::of(window))
                EXPECT_FALSE(text.cutOff) << language << " " << name.toStdString() << ": " << text.describe();
            // Nor is anything pushed past the side of a view that does not scroll sideways.
            for (QScrollArea* area : window.findChildren<QScrollArea*>()) {
                if (area->isVisible() && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
                    EXPECT_LE(area->widget()->width(), area->viewport()->width())
                        << language << " " << name.toStdString();
                }
            }
        });
    }
}

} // namespace
