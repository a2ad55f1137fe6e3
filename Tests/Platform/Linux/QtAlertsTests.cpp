/*
 * Shows alerts through QtAlerts as real message boxes and answers them as a user would. Since
 * runModal blocks until the box closes, the helper starts a timer first, and its callback inspects
 * and answers the box from within the box's own event loop. The number returned is the position of
 * the chosen button in the alert's list.
 */
#include "Platform/Linux/QtAlerts.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the alert and, once it is on screen, hands it to the test's hand.
int runAnswering(const Alert& alert, std::function<void(QMessageBox&)> hand)
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            // Stopped before the hand acts, so that events processed while it works cannot call it
            // a second time.
            poll.stop();
            hand(*box);
        }
    });
    poll.start(10);
    return QtAlerts().runModal(alert);
}

// Compares the whole text and returns null when no button matches.
QPushButton* buttonTitled(QMessageBox& box, const QString& title)
{
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == title)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

} // namespace

TEST(QtAlerts, ShowsTextFromOutsideAsPlainTextWithTheDetailsOpen)
{
    // Title, message and details all contain markup, so interpreting any of it would alter what is
    // shown.
    const Alert alert{Alert::Style::warning,
                      "<b>Update</b> failed",
                      "See <a href=\"https://example.invalid\">here</a>",
                      "• <i>one</i>\n• two",
                      {"Install Update", "Skip This Version", "Remind Me Later"}};
    const int answer = runAnswering(alert, [](QMessageBox& box) {
        EXPECT_EQ(box.icon(), QMessageBox::Warning);
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        // Qt itself gives this object name to the label with the informative text.
        const auto labels = box.findChildren<QLabel*>("qt_msgbox_informativelabel");
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels[0]->textFormat(), Qt::PlainText);
        EXPECT_FALSE(labels[0]->openExternalLinks());
        const auto details = box.findChild<QTextEdit*>();
        ASSERT_TRUE(details);
        EXPECT_TRUE(details->isVisible());
        EXPECT_EQ(details->toPlainText(), "• <i>one</i>\n• two");
        EXPECT_EQ(box.defaultButton(), buttonTitled(box, "Install Update"));
        buttonTitled(box, "Skip This Version")->click();
    });
    // "Skip This Version" is second in the list, hence 1.
    EXPECT_EQ(answer, 1);
}

TEST(QtAlerts, ClosingAnswersTheLastButtonAndOneButtonIsOK)
{
    const Alert choice{Alert::Style::informational, "Ellowmarch 1.2 is installed.", {}, {}, {"Restart Now", "Later"}};
    // Escape must pick the last of the two buttons, index 1, not the default one.
    EXPECT_EQ(runAnswering(choice, [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }), 1);

    // With no titles given, the box still needs one button, OK, which answers 0.
    const Alert notice{Alert::Style::informational, "Update Check", "Updates are only available...", {}, {}};
    EXPECT_EQ(runAnswering(notice,
                           [](QMessageBox& box) {
                               ASSERT_TRUE(buttonTitled(box, "OK"));
                               QTest::keyClick(&box, Qt::Key_Return);
                           }),
              0);
}
