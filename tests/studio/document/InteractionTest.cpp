/*
 * Checks that platform message boxes arrive at the current TInteraction, also from a worker
 * thread, and that a scripted answer waits for a question of its own kind.
 */
#include "platform/MessageBox.h"
#include "studio/document/TScriptedInteraction.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(Interaction, PlatformMessageBoxesReachTheCurrentInstanceFromAnyThread)
{
    TInteraction::routePlatformMessageBoxes();
    TScriptedInteraction ui;
    ui.answer(IDNO);
    EXPECT_EQ(MessageBox(nullptr, "Stop?", "Caption", MB_YESNO | MB_ICONQUESTION), IDNO);

    std::atomic<int> answer{0};
    std::thread worker([&] { answer = MessageBox(nullptr, "From worker", "COM error", MB_OK | MB_ICONSTOP); });
    // This thread must go on handling events until the worker has its answer; joining first would
    // keep it from serving the worker's box. Zero can mean "no answer yet" because IDOK is not
    // zero.
    while (answer == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(answer, IDOK);

    ASSERT_EQ(ui.messages().size(), 2u);
    EXPECT_EQ(ui.messages()[0].text, QStringLiteral("Stop?"));
    EXPECT_EQ(ui.messages()[0].style, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(ui.messages()[1].caption, QStringLiteral("COM error"));
    // The handler is global and would otherwise outlast this test.
    SetMessageBoxHandler({});
}

TEST(Interaction, ScriptedAnswersOfAnotherKindStayQueued)
{
    TScriptedInteraction ui;
    ui.answerFile(QStringLiteral("/tmp/a.vtn"));
    EXPECT_EQ(ui.messageBox(nullptr, "Save?", "c", MB_YESNOCANCEL), IDYES) << "first button by default";
    EXPECT_EQ(ui.saveFileName(nullptr, {}), QStringLiteral("/tmp/a.vtn"));
    std::uint32_t colour = 5;
    std::array<std::uint32_t, 16> custom{};
    // With no colour queued the dialog counts as cancelled and leaves the colour at 5.
    EXPECT_FALSE(ui.chooseColour(nullptr, colour, custom));
    EXPECT_EQ(colour, 5u);
    ui.beep();
    EXPECT_EQ(ui.beeps(), 1);
    EXPECT_EQ(&TInteraction::current(), &ui);
}

}  // namespace
