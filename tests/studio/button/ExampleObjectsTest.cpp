// The example page examples/objects.vtn and its pictures are made by this program: run this
// test binary with HMIKORVO_WRITE_EXAMPLE=<folder>/objects.vtn to write them again. Its channel 0
// is COMLI on 127.0.0.1:5020, where "plcsim comli --port 5020" answers.
#include "ButtonTestPage.h"
#include "PlcServerChannel.h"
#include "PlcSimTcpServer.h"
#include "TestPictures.h"
#include "comli/ComliSlave.h"

#include "studio/designer/TDesignerWindow.h"
#include "studio/designer/TPageRenderer.h"
#include "studio/document/TColor.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/button/TButtonActions.h"
#include "studio/objects/frame/TFrameObject.h"
#include "studio/objects/image/TImageObject.h"

#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace TButtonActions;

// Goes into the written page only. The test run below connects to whichever port its own simulator
// was given.
constexpr int examplePort = 5020;

// Depends on the variable that names the source folder; without it the path starts at the root and
// the page is not found.
QString exampleFile()
{
    return qEnvironmentVariable("HMIKORVO_TEST_SOURCE_DIR") + QStringLiteral("/examples/objects.vtn");
}

// A 2 x 1 inch drawing: a sky, a sun and a roof, in 1440 units per inch.
QByteArray drawing()
{
    using namespace TestPictures;
    // 2880 x 1440 units at 1440 per inch give the 2 x 1 inches. Objects are numbered in the order
    // they are created, so the pen is 0 and the brushes 1 to 3; putting another object in between
    // shifts the numbers that selectObject() needs. The last record holds a point count and then x
    // and y of each point: 3 points from (300, 1300) over (1100, 700) to (1900, 1300).
    return metafile(0, 0, 2880, 1440, 1440,
                    {setWindowOrg(0, 0), setWindowExt(2880, 1440), nullPen(), selectObject(0),
                     solidBrush(QColor(0xA0, 0xD0, 0xF0)), selectObject(1), rectangle(0, 0, 2880, 1440),
                     solidBrush(QColor(0xFF, 0xD0, 0x00)), selectObject(2), Record{0x0418, {700, 2600, 200, 2100}},
                     solidBrush(QColor(0x80, 0x20, 0x20)), selectObject(3),
                     Record{0x0324, {3, 300, 1300, 1100, 700, 1900, 1300}}});
}

// The name matters: the test run finds the Buttons of the saved page by it.
TButtonObject* addButton(TPanelPage* page, const char* name, QRect rect, const TButtonFields& fields)
{
    auto* button = new TButtonObject(page, rect.x(), rect.y());
    button->setName(name);
    button->setPageRect(rect);
    button->setFields(fields);
    return button;
}

QImage logo()
{
    QImage image(120, 80, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and both the ground and the smoothed edges need a
    // transparent start.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 30));
    p.drawEllipse(QRect(10, 5, 70, 70));
    // Partly transparent and shifted by 30, so the red disc shows through where the two overlap.
    p.setBrush(QColor(30, 30, 200, 160));
    p.drawEllipse(QRect(40, 5, 70, 70));
    return image;
}

QImage background()
{
    QImage image(480, 400, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, 0, 400);
    gradient.setColorAt(0, QColor(250, 246, 232));
    gradient.setColorAt(1, QColor(214, 226, 236));
    p.fillRect(image.rect(), gradient);
    return image;
}

QImage buttonFace(QColor colour, bool pressed)
{
    QImage image(140, 50, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(150), 3));
    p.setBrush(pressed ? colour.darker(130) : colour);
    // The inset leaves room for the pen: 3 wide, it reaches 1.5 beyond the outline, from 0.5 to
    // 139.5 across the 140 pixels.
    p.drawRoundedRect(QRectF(2, 2, 136, 46), 18, 18);
    return image;
}

// The pictures beside the page, then the page itself.
void buildExample(TPanelPage* page, const QString& folder)
{
    logo().save(folder + QStringLiteral("/objects-logo.png"), "PNG");
    background().save(folder + QStringLiteral("/objects-back.png"), "PNG");
    QFile wmf(folder + QStringLiteral("/objects-drawing.wmf"));
    if (wmf.open(QIODevice::WriteOnly))
        wmf.write(drawing());
    buttonFace(QColor(150, 150, 150), false).save(folder + QStringLiteral("/objects-up.png"), "PNG");
    buttonFace(QColor(150, 150, 150), true).save(folder + QStringLiteral("/objects-down.png"), "PNG");
    buttonFace(QColor(60, 200, 60), false).save(folder + QStringLiteral("/objects-lit.png"), "PNG");
    buttonFace(QColor(60, 200, 60), true).save(folder + QStringLiteral("/objects-lit-down.png"), "PNG");

    // The same size as the background picture.
    page->setPageSize(480, 400);
    // Picture names are given without a folder, because they are looked up beside the page file.
    // That keeps the example working wherever its folder is moved.
    page->setBackground("objects-back.png", true, TColor::fromRgb(240, 240, 240));
    TCommParams& c = page->commParams(0);
    c.connectionType = PLC_LINK_TCPIP;
    c.ipAddress = "127.0.0.1";
    c.portNumber = examplePort;
    c.protocol = PLC_PROTOCOL_COMLI;
    c.deviceId = 1;
    // One bit for each of the five settings above; a setting added there needs its bit here. Bits
    // already set are kept.
    c.specifiedMask |= TCommParams::specConnectionType | TCommParams::specIpAddress | TCommParams::specPortNumber |
                       TCommParams::specProtocol | TCommParams::specDeviceId;

    // The order of creation is the order in which the page lists its objects, and the opening test
    // compares that list. A new object here changes the expected kinds, and the example has to be
    // written again.
    new TFrameObject(page, 8, 8, 384, 116);
    auto* png = new TImageObject(page, 16, 24);
    png->setName("logo");
    png->setFileName("objects-logo.png");
    png->setPageRect(QRect(16, 24, 120, 80));
    auto* wmfImage = new TImageObject(page, 160, 16);
    wmfImage->setName("drawing");
    wmfImage->setFileName("objects-drawing.wmf");
    // The 224 x 100 frame does not have the drawing's 2 to 1 shape, so fitting would distort it.
    wmfImage->setFitToFrame(false);
    wmfImage->setPageRect(QRect(160, 16, 224, 100));

    TButtonFields plain;
    plain.text = "R10 = 42 (F2)";
    plain.action = SetRegister;
    plain.area = PLC_AREA_REGISTER;
    plain.reg = 10;
    plain.value = 42;
    // The virtual-key code of F2, as the Button's text says.
    plain.functionKey = 0x71;
    addButton(page, "setRegister", QRect(16, 140, 140, 50), plain);

    TButtonFields lighted;
    lighted.text = "Toggle M10";
    lighted.action = ToggleFlag;
    lighted.area = PLC_AREA_MEMORY;
    // COMLI names its bits in octal: M10 is 1 * 8 + 0 = 8, and M11 below is 9.
    lighted.bitAddress = 8;
    lighted.lighted = true;
    // The same bit that the Button toggles, so the lamp shows the result of the press as read
    // back.
    lighted.lampBit = 8;
    lighted.lampColour = 3;         // Lime
    lighted.backgroundColour = 14;  // Silver
    addButton(page, "toggle", QRect(172, 140, 140, 50), lighted);

    TButtonFields image;
    image.text = "Hold M11";
    image.action = SetFlagMomentary;
    image.area = PLC_AREA_MEMORY;
    image.bitAddress = 9;
    image.imageButton = true;
    image.imageFiles[1] = "objects-up.png";
    image.imageFiles[2] = "objects-down.png";
    image.imageFiles[3] = "objects-lit.png";
    image.imageFiles[4] = "objects-lit-down.png";
    // Follows the bit that the Button holds on, so the lit pictures appear once the PLC reports
    // it.
    image.activation[0] = TButtonFields::Activation{0, 0, std::uint16_t(PLC_AREA_MEMORY), 9, 0};
    addButton(page, "hold", QRect(16, 210, 140, 50), image);
}

class ExampleObjects : public testing::Test {
protected:
    // These tests open designer windows without a ButtonTestPage, so the kinds have to be
    // registered here before a page is read.
    static void SetUpTestSuite() { TStudioKinds::registerAll(); }
    QTemporaryDir dir;
    TScriptedInteraction scripted;
};

TEST_F(ExampleObjects, Generate)
{
    // An ordinary run skips this test and leaves the stored example untouched.
    const QString target = qEnvironmentVariable("HMIKORVO_WRITE_EXAMPLE");
    if (target.isEmpty())
        GTEST_SKIP() << "HMIKORVO_WRITE_EXAMPLE names the file to write";
    TDesignerWindow w({}, dir.filePath("s.ini").toStdString());
    // The pictures go into the folder of the target, where the saved page looks for them.
    buildExample(w.page(), QFileInfo(target).absolutePath());
    // The answer must be waiting before saveAs() asks for a file name.
    scripted.answerFile(target);
    ASSERT_TRUE(w.saveAs());
}

TEST_F(ExampleObjects, OpensWithEveryKindAndDrawsItsPictures)
{
    TDesignerWindow window({exampleFile()}, dir.filePath("s.ini").toStdString());
    ASSERT_TRUE(window.page());
    std::vector<std::string> kinds;
    for (const TPanelObject* object : window.page()->objects())
        kinds.push_back(object->kindName());
    // The frame reports itself as "other" and comes first, as it was created first.
    EXPECT_EQ(kinds, (std::vector<std::string>{"other", "Image", "Image", "Button", "Button", "Button"}));
    EXPECT_EQ(window.page()->backgroundImage(), "objects-back.png");

    // Drawn from another folder: the pictures are found beside the page file.
    QString error;
    // Drawn at the page's own size, so the pixels below are page coordinates.
    const QImage image = TPageRenderer::renderFile(exampleFile().toStdString(), {QSize(480, 400), false}, &error);
    ASSERT_FALSE(image.isNull()) << error.toStdString();
    const QColor back(image.pixel(450, 390));
    EXPECT_LT(std::abs(back.blue() - 236), 8);  // the background picture, not the plain colour
    // Minus the logo's corner at (16, 24) this is (24, 40) in the picture: inside the red disc and
    // left of the blue one, which starts at x 40.
    EXPECT_EQ(QColor(image.pixel(40, 64)), QColor(200, 30, 30));  // the logo's red disc
    const QColor sky(image.pixel(170, 24));
    EXPECT_EQ(sky, QColor(0xA0, 0xD0, 0xF0));  // the metafile's sky
}

TEST_F(ExampleObjects, ButtonsWriteToTheSimulatorInTestRun)
{
    TDesignerWindow window({exampleFile()}, dir.filePath("s.ini").toStdString());
    TPanelPage* page = window.page();
    ASSERT_TRUE(page);
    ComliSlave slave;
    PlcSimTcpServer sim(slave);
    // Port 0 lets the system choose a free port, so the test runs even while another program holds
    // the example's port.
    ASSERT_TRUE(sim.start("127.0.0.1", 0));
    PlcServerChannel::Options o;
    o.protocol = page->commParams(0).protocol;
    o.port = sim.port();
    PlcServerChannel channel(o);
    ASSERT_TRUE(channel.ready());
    // Byte 1 holds bits 8 to 15, so its lowest bit is 1 * 8 + 0 = 8.
    slave.setIOByte(1, 0x01);  // M10 (bit 8) on
    // The objects name what they need before polling starts, and the wait below then makes sure
    // bit 8 has arrived. The toggle turns over the value it knows, so pressing it earlier would
    // not reliably switch M10 off.
    for (TPanelObject* object : page->objects())
        object->registerPolling(0, channel.operator->());
    channel->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validBoolean(PLC_AREA_MEMORY, 0, 8); }));
    page->setServerForChannel(0, channel.operator->());
    page->setMode(TPanelPage::TestRunMode);
    // The cast is not checked, so the names have to be those of Buttons on the example page.
    auto button = [&](const char* name) { return static_cast<TButtonObject*>(page->findObjectByName(name)); };

    QTest::mouseClick(button("setRegister"), Qt::LeftButton, {}, QPoint(5, 5));
    // Checked without waiting: the write has to be complete when the click returns.
    EXPECT_EQ(slave.registerValue(10), 42);
    QTest::mouseClick(button("toggle"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(slave.ioBit(8));
    // Press and release are sent apart, because the bit must be on just between them.
    QTest::mousePress(button("hold"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(slave.ioBit(9));
    QTest::mouseRelease(button("hold"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(slave.ioBit(9));
    // Failed writes must not hide behind a message that the script answered.
    EXPECT_TRUE(scripted.messages().empty());
    page->setMode(TPanelPage::DesignerMode);
    // The channel is declared after the window and so is destroyed first; the page must let go of
    // it before that.
    page->setServerForChannel(0, nullptr);
}

}  // namespace
