// The three drawing forms: the plain push button, the lighted pushbutton dark and lit, and the
// image button's four state images over the page.
#include "ButtonTestPage.h"

#include "studio/document/TColor.h"
#include "studio/objects/button/TButtonActions.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drops the alpha value: QColor built from a QRgb is opaque, so results compare equal to plain
// colours. The coordinates are those of the page.
QColor at(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// The page is plain green, a colour none of the Buttons use, so a green pixel means that nothing
// was drawn over the page there.
class ButtonDrawing : public testing::Test {
protected:
    ButtonDrawing() { t.page->setBackground({}, true, TColor::fromRgb(0, 255, 0)); }

    QImage render()
    {
        // Pending layout and paint events run first, so the picture shows the state the test has
        // just set.
        ButtonTestPage::settle();
        QImage image(t.page->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        t.page->render(&image);
        return image;
    }

    // Saves a 20 x 10 picture in the temporary folder and returns its full path. With
    // transparentLeft, columns 0 to 9 are fully transparent and the right half keeps the colour.
    std::string png(const char* name, QColor colour, bool transparentLeft = false)
    {
        QImage picture(20, 10, QImage::Format_ARGB32);
        picture.fill(colour);
        if (transparentLeft)
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x)
                    picture.setPixel(x, y, qRgba(0, 0, 0, 0));
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(picture.save(path, "PNG"));
        return path.toStdString();
    }

    // Declared before the page, so the folder and its pictures are removed only after the page is
    // gone.
    QTemporaryDir dir;
    ButtonTestPage t;
};

TEST_F(ButtonDrawing, PlainButtonIsAPushButtonWithItsText)
{
    TButtonFields f;
    f.text = "GO";
    t.button(f, QRect(10, 10, 100, 50));
    const QImage image = render();
    // Four pixels below the top edge and above the text, so this is the bare face to compare the
    // text area with.
    const QColor face = at(image, 60, 14);
    EXPECT_NE(face, QColor(0, 255, 0));  // the button covers the page
    int textPixels = 0;
    for (int y = 20; y < 50; ++y)
        for (int x = 40; x < 80; ++x)
            textPixels += at(image, x, y) != face;
    // A low limit instead of an exact count, because the number of pixels depends on the font and
    // its smoothing.
    EXPECT_GT(textPixels, 20);
}

TEST_F(ButtonDrawing, LightedButtonShowsItsLampColourWhileLitAndItsBackgroundWhileDark)
{
    TButtonFields f;
    // No text, so the sampled middle of the Button shows its fill and no letters.
    f.text.clear();
    f.lighted = true;
    f.lampBit = 1;
    f.lampColour = 1;        // red, dark edge 128, 0, 0
    f.backgroundColour = 0;  // the system face while dark
    auto* standard = t.button(f, QRect(10, 10, 100, 50));
    f.backgroundColour = 9;  // "Navy" while dark
    auto* navy = t.button(f, QRect(150, 10, 100, 50));
    QImage image = render();
    EXPECT_EQ(at(image, 60, 35), standard->palette().color(QPalette::Button));
    EXPECT_EQ(at(image, 200, 35), QColor(0, 0, 128));
    EXPECT_EQ(at(image, 10, 35), QColor(Qt::white));       // light edge on the left
    EXPECT_EQ(at(image, 109, 35), QColor(128, 128, 128));  // dark edge on the right
    // The last column of a Button that spans x 150 to 249. The dark edge is half the fill: 128 / 2
    // = 64.
    EXPECT_EQ(at(image, 249, 35), QColor(0, 0, 64));
    // Pressed: the edges swap.
    t.page->setMode(TPanelPage::TestRunMode);
    // The point is relative to the Button, unlike the page coordinates given to at().
    QTest::mousePress(navy, Qt::LeftButton, {}, QPoint(50, 25));
    image = render();
    EXPECT_EQ(at(image, 150, 35), QColor(0, 0, 64));
    EXPECT_EQ(at(image, 249, 35), QColor(Qt::white));
    QTest::mouseRelease(navy, Qt::LeftButton, {}, QPoint(50, 25));
}

TEST_F(ButtonDrawing, ImageButtonShowsTheImageOfItsStateOverThePage)
{
    TButtonFields f;
    f.text.clear();
    f.imageButton = true;
    // The slot follows from the state: 1 plus 1 while pressed plus 2 while activated, so pressed
    // and activated gives slot 4.
    f.imageFiles[1] = png("normal.png", Qt::red, true);
    f.imageFiles[2] = png("pressed.png", Qt::blue);
    f.imageFiles[3] = png("lit.png", Qt::yellow);
    f.imageFiles[4] = png("lit-pressed.png", Qt::magenta);
    // Activated by bit 0 of the register of page object 7 (its value 1).
    f.activation[0] = TButtonFields::Activation{0, 7, std::uint16_t(PLC_AREA_OBJECTS), 0, 0};
    auto* b = t.button(f, QRect(10, 10, 100, 50));
    auto* source = new TValueSource(t.page, 7, 0);
    t.page->setMode(TPanelPage::TestRunMode);
    QImage image = render();
    // The 20 pixel wide picture is stretched over 100, so its transparent half covers x 10 to 59
    // and its red half x 60 to 109.
    EXPECT_EQ(at(image, 30, 35), QColor(0, 255, 0));  // transparent half shows the page
    EXPECT_EQ(at(image, 90, 35), QColor(Qt::red));
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(at(render(), 60, 35), QColor(Qt::blue));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    source->value = 1;
    // The new value takes effect through a script cycle; setting it on the source alone changes
    // nothing on the Button.
    b->scriptCycle(0, nullptr, TPanelPage::TestRunMode);
    EXPECT_TRUE(b->isActivated());
    EXPECT_EQ(at(render(), 60, 35), QColor(Qt::yellow));
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(at(render(), 60, 35), QColor(Qt::magenta));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    // In the designer the activation bit is not followed.
    source->value = 0;
    b->scriptCycle(0, nullptr, TPanelPage::DesignerMode);
    // The source is 0 again, so a cycle that had read it would have cleared the state.
    EXPECT_TRUE(b->isActivated());
}

TEST_F(ButtonDrawing, ImageOfAMissingFileDrawsNothingAndIsTriedAgain)
{
    TButtonFields f;
    f.text = "A";
    f.imageButton = true;
    f.imageFiles[1] = dir.filePath(QStringLiteral("later.png")).toStdString();
    t.button(f, QRect(10, 10, 100, 50));
    t.page->setMode(TPanelPage::TestRunMode);
    EXPECT_EQ(at(render(), 20, 20), QColor(0, 255, 0));
    // Written after the first drawing. The second one can only turn cyan if the failed load was
    // not remembered.
    png("later.png", Qt::cyan);
    EXPECT_EQ(at(render(), 20, 20), QColor(Qt::cyan));
}

}  // namespace
