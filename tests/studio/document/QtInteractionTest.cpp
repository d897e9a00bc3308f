/*
 * Runs TQtInteraction against real Qt: modal message boxes, font conversion through TFontMapping,
 * and a child process started to open a document. Since messageBox blocks until it is answered,
 * the answer is queued beforehand and runs inside the box's own event loop. The opener test places
 * a shell script ahead of the system's on PATH, then pumps events until the process object is gone
 * and reads the report from TScriptedInteraction.
 */
#include "platform/WinTypes.h"
#include "studio/document/TFontMapping.h"
#include "studio/document/TQtInteraction.h"
#include "studio/document/TScriptedInteraction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Presses the button with the given text in the message box once it is shown.
void pressWhenShown(const QString& buttonText, QString& seenTitle, QMessageBox::Icon& seenIcon,
                    QStringList& seenButtons)
{
    // The zero timer fires once the modal box spins the event loop. The three results are captured
    // by reference, so the caller's variables must outlive the box; buttonText is copied because
    // the caller passes a temporary.
    QTimer::singleShot(0, [&, buttonText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seenTitle = box->windowTitle();
        seenIcon = box->icon();
        for (QAbstractButton* b : box->buttons())
            seenButtons << b->text();
        // Pressing comes last because it closes the box. The table's text has to match a button
        // once the mnemonic & is removed, or the modal call would never return; text() gives a
        // copy, so the button keeps its label.
        for (QAbstractButton* b : box->buttons())
            if (b->text().remove(QLatin1Char('&')) == buttonText)
                b->click();
    });
}

TEST(QtInteraction, MessageBoxButtonsIconsAndAnswers)
{
    struct Case {
        unsigned style;
        const char* press;
        QMessageBox::Icon icon;
        int buttons;
        int answer;
    };
    // The two MB_YESNOCANCEL rows differ only in the button pressed, which shows that the answer
    // follows the press and not the style.
    const Case cases[] = {
        {MB_OK | MB_ICONSTOP, "OK", QMessageBox::Critical, 1, IDOK},
        {MB_YESNO | MB_ICONEXCLAMATION, "No", QMessageBox::Warning, 2, IDNO},
        {MB_YESNOCANCEL | MB_ICONQUESTION, "Cancel", QMessageBox::Question, 3, IDCANCEL},
        {MB_YESNOCANCEL | MB_ICONQUESTION, "Yes", QMessageBox::Question, 3, IDYES},
        {MB_OKCANCEL | MB_ICONINFORMATION, "Cancel", QMessageBox::Information, 2, IDCANCEL},
    };
    TQtInteraction qt;
    for (const Case& c : cases) {
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        pressWhenShown(QString::fromLatin1(c.press), title, icon, buttons);
        EXPECT_EQ(qt.messageBox(nullptr, QStringLiteral("text"), QStringLiteral("Caption"), c.style), c.answer)
            << c.press;
        EXPECT_EQ(title, QStringLiteral("Caption"));
        EXPECT_EQ(icon, c.icon) << c.press;
        EXPECT_EQ(buttons.size(), c.buttons) << c.press;
    }
}

TEST(QtInteraction, FontsConvertBothWays)
{
    TLogFont f;
    f.faceName = "Arial";
    // In a Windows logical font a negative height is the character height in pixels, so -32
    // becomes a pixel size of 32, and weight 700 is bold.
    f.height = -32;
    f.weight = 700;
    f.underline = 1;
    f.quality = 3;
    const QFont q = TFontMapping::toQFont(f);
    EXPECT_EQ(q.pixelSize(), 32);
    EXPECT_EQ(q.weight(), QFont::Bold);
    EXPECT_TRUE(q.underline());
    EXPECT_FALSE(q.italic());
    EXPECT_EQ(TFontMapping::fromQFont(q, f), f) << "fields Qt does not know are kept";
}

TEST(QtInteraction, UnknownFaceAndZeroHeightGiveAUsableFont)
{
    TLogFont f;
    f.faceName = "No Such Face At All";
    f.height = 0;
    const QFont q = TFontMapping::toQFont(f);
    // QFontInfo describes the font Qt resolved, while QFont would only repeat what was asked for.
    EXPECT_GT(QFontInfo(q).pointSizeF(), 0.0) << "height 0 is the default size";
    const QFontInfo shown(q);
    EXPECT_FALSE(shown.family().isEmpty());
    EXPECT_NE(shown.family(), QString::fromLatin1(f.faceName.c_str())) << "a face that exists stands in";
    EXPECT_GT(QFontMetrics(q).height(), 0);
    EXPECT_GT(QFontMetrics(q).horizontalAdvance(QStringLiteral("Text")), 0);
}

// A desktop opener that starts but finds no browser: the user is told, with the file to open by hand.
TEST(QtInteraction, AnOpenerThatFindsNoBrowserIsReportedWithThePathToOpenByHand)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QByteArray path = qgetenv("PATH");
    // The directory goes in front of the old PATH, so the script wins the lookup while the other
    // programs are still found.
    qputenv("PATH", bin.path().toLocal8Bit() + ":" + path);
    const struct {
        const char* opener;  // the fake xdg-open's body
        bool reported;
    } cases[] = {
        {"echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3", true},
        {"exit 0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opener);
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QByteArray("#!/bin/sh\n") + c.opener + "\n");
        // Closing flushes the text and releases the write handle, without which the system may
        // refuse to execute the file.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        // A new recorder for each case starts the message count at zero.
        TScriptedInteraction scripted;
        TQtInteraction qt;
        // True in both cases, because the script does start; its exit code is known only later.
        EXPECT_TRUE(qt.openDocument(QStringLiteral("file:///opt/korvo/hmi_korvo_manual.html#objects-led")));
        // The opener's end arrives in the event loop; then its process object is gone.
        QElapsedTimer clock;
        // The ten second limit turns a process that never ends into a failed assertion instead of
        // a hang.
        clock.start();
        while (!qApp->findChildren<QProcess*>().isEmpty() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(qApp->findChildren<QProcess*>().isEmpty());
        ASSERT_EQ(scripted.messages().size(), c.reported ? 1u : 0u);
        if (c.reported) {
            const QString text = scripted.messages()[0].text;
            EXPECT_TRUE(text.contains(QStringLiteral("Open this file in a web browser by hand:\n"
                                                     "/opt/korvo/hmi_korvo_manual.html\n(section #objects-led)")))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("no method available"))) << text.toStdString();
        }
    }
    // The environment belongs to the whole process, so later tests would otherwise search the
    // temporary directory too.
    qputenv("PATH", path);
}

}  // namespace
