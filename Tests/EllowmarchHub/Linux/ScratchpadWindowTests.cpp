#include "EllowmarchHub/HubTestEnvironment.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Scratchpad/ScratchpadController.h"
#include "Platform/Linux/SingleInstanceUrlEvents.h"

#include <QMainWindow>
#include <QTest>

namespace {

// The scratchpad's floating window on an X server of the test's own, with the program's own
// handling of its URLs.
using ScratchpadWindowTest = HubTestEnvironment;

// Without the program's scheme in the desktop's database, a launcher that goes out through the
// desktop would reach nothing: the button's URL stays in the process.
TEST_F(ScratchpadWindowTest, DictateHandsTheToggleUrlToTheProgramsOwnHandler)
{
    SingleInstanceUrlEvents urlEvents({}, {});
    ASSERT_EQ(urlEvents.claim(), SingleInstanceUrlEvents::Claim::primary);
    UrlEvents::setShared(&urlEvents);
    QStringList received;
    urlEvents.setUrlHandler([&](const QString& url) { received << url; });

    ScratchpadController scratchpad;
    scratchpad.showScratchpad();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(scratchpad.window()));
    SymbolButton* dictate = nullptr;
    for (SymbolButton* button : scratchpad.window()->findChildren<SymbolButton*>()) {
        if (button->text() == "Dictate")
            dictate = button;
    }
    ASSERT_NE(dictate, nullptr);
    QTest::mouseClick(dictate, Qt::LeftButton);
    EXPECT_TRUE(received.isEmpty()) << "the handler runs on a later pass";
    QTRY_COMPARE(received, QStringList{"ellowmarch://toggle"});
    UrlEvents::setShared(nullptr);
}

} // namespace
