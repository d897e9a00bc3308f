/*
 * Renders panel pages to images and judges them by counting or sampling pixels of known colours.
 * Pages are either built in memory and given to TPageRenderer::render, or saved through a
 * TDesignerWindow and rendered from the file. The last test compares such a file render with a
 * grab of the real window. Questions for a file name are answered by the scripted interaction, so
 * the answer has to be queued before saveAs().
 */
#include "studio/designer/TDesignerWindow.h"
#include "studio/designer/TPageRenderer.h"
#include "studio/document/TColor.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/text/TTextObject.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class PageRenderer : public testing::Test {
protected:
    static void SetUpTestSuite() { TTextObject::registerKinds(); }

    // A filled block of text so the glyph pixels are easy to find.
    static TTextObject* block(TPanelPage* page, int x, bool transparent)
    {
        auto* text = new TTextObject(page, x, 40);
        TTextFields f = text->fields();
        f.text = "MMMM";
        f.fit = false;
        f.transparent = transparent;
        // The lowest byte is red here, while QRgb keeps red in the third byte: 0x0000FF is the
        // colour the tests count as qRgb(255, 0, 0).
        f.textColour = 0x0000FF;  // red
        f.font.faceName = "Liberation Sans";
        f.font.height = -16;
        text->setFields(f);
        // The tests count pixels in exactly this 80 x 24 rectangle, so a change here must also be
        // made in their areas.
        text->setPageRect(QRect(x, 40, 80, 24));
        return text;
    }

    // Ignores the alpha byte. QRect's right() and bottom() are the last pixels inside, hence <= in
    // the loops; the area must lie within the image.
    static int count(const QImage& image, const QRect& area, QRgb colour)
    {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    }

    QTemporaryDir dir;
    TScriptedInteraction scripted;
};

TEST_F(PageRenderer, TransparentTextShowsThePageOpaqueTextItsGreyBackground)
{
    QWidget owner;
    auto* page = new TPanelPage(&owner);
    page->setBackground({}, true, TColor::fromRgb(0, 128, 0));
    block(page, 10, true);
    block(page, 150, false);
    const QImage image = TPageRenderer::render(*page, {QSize(300, 200), false});
    ASSERT_EQ(image.size(), QSize(300, 200));
    const QRgb green = qRgb(0, 128, 0), grey = qRgb(192, 192, 192), red = qRgb(255, 0, 0);
    // Right of the glyphs, inside each object.
    EXPECT_EQ(image.pixel(85, 60) & 0xFFFFFF, green & 0xFFFFFF);
    // Both samples lie 75 pixels right of and 20 below the corner of their object: 150 + 75 = 225,
    // and 10 + 75 = 85 for the transparent one.
    EXPECT_EQ(image.pixel(225, 60) & 0xFFFFFF, grey & 0xFFFFFF);
    const QRect transparentArea(10, 40, 80, 24), opaqueArea(150, 40, 80, 24);
    EXPECT_EQ(count(image, transparentArea, grey), 0);
    EXPECT_GT(count(image, transparentArea, green), 0);
    // Smoothed glyph edges mix red with the background, so the tests ask for a minimum of pure red
    // among the 1920 pixels instead of an exact number.
    EXPECT_GT(count(image, transparentArea, red), 20);
    EXPECT_GT(count(image, opaqueArea, grey), 200);
    EXPECT_GT(count(image, opaqueArea, red), 20);
    EXPECT_EQ(count(image, opaqueArea, green), 0);
    // Outside the objects (and clear of the scroll bars) the page colour, and no grid.
    EXPECT_EQ(count(image, QRect(0, 100, 250, 60), green), 250 * 60);
}

TEST_F(PageRenderer, GridOnlyWhenAsked)
{
    QWidget owner;
    auto* page = new TPanelPage(&owner);
    page->setBackground({}, true, TColor::fromRgb(255, 255, 255));
    // On a white page without objects, black pixels in this area can come only from the grid.
    const QRect area(0, 0, 100, 100);
    const QImage plain = TPageRenderer::render(*page, {QSize(200, 200), false});
    const QImage grid = TPageRenderer::render(*page, {QSize(200, 200), true});
    EXPECT_EQ(count(plain, area, qRgb(0, 0, 0)), 0);
    EXPECT_GT(count(grid, area, qRgb(0, 0, 0)), 20);
}

TEST_F(PageRenderer, FilesRenderOrReportWhyNot)
{
    const QString file = dir.filePath("r.vtn");
    {
        // The window lives only inside this block, so it is gone before its file is rendered.
        TDesignerWindow w({}, dir.filePath("s.ini").toStdString());
        block(w.page(), 10, false);
        scripted.answerFile(file);
        ASSERT_TRUE(w.saveAs());
    }
    const QString png = dir.filePath("r.png");
    QString error;
    ASSERT_TRUE(TPageRenderer::renderFileToPng(file.toStdString(), png.toStdString(), {}, &error))
        << error.toStdString();
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    // Empty options give the picture the size of the page, which is that of a new page here.
    EXPECT_EQ(image.size(), QSize(TPanelPage::newPageWidth, TPanelPage::newPageHeight));
    EXPECT_EQ(image.pixel(85, 60) & 0xFFFFFF, qRgb(192, 192, 192) & 0xFFFFFF);

    EXPECT_FALSE(TPageRenderer::renderFileToPng(dir.filePath("none.vtn").toStdString(),
                                                png.toStdString(), {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

// The render of a file is the picture the window shows of its page area, without the window's
// scroll bars: where the window has them, the render goes on with the page.
TEST_F(PageRenderer, FileRenderMatchesTheWindow)
{
    const QString file = dir.filePath("w.vtn");
    const std::string settings = dir.filePath("s.ini").toStdString();
    {
        TDesignerWindow w({}, settings);
        block(w.page(), 10, false);
        // Larger than the window's page area, so that scroll bars appear; the ASSERT_LT below
        // confirms it.
        w.page()->setPageSize(1000, 900);
        scripted.answerFile(file);
        ASSERT_TRUE(w.saveAs());
    }
    TDesignerWindow w({file}, settings);
    w.show();
    // Lets the pending show and layout events run, so the grab sees the final size and scroll
    // bars.
    QApplication::processEvents();
    const QImage shown = w.page()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QString error;
    // The grid is switched on because the window draws it too, and both images get the same format
    // so that they can be compared pixel by pixel.
    const QImage rendered =
        TPageRenderer::renderFile(file.toStdString(), {w.page()->size(), true}, &error)
            .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(rendered.size(), shown.size()) << error.toStdString();
    const QRect client(QPoint(0, 0), w.page()->clientSize());
    ASSERT_LT(client.width(), shown.width());
    EXPECT_TRUE(rendered.copy(client) == shown.copy(client));
    const QColor background = TColor::toQColor(w.page()->effectiveBackgroundColor());
    // Three pixels from the right and the bottom edge the window has its scroll bars, but the
    // render must show the page there.
    EXPECT_EQ(rendered.pixelColor(shown.width() - 3, shown.height() / 2), background);
    EXPECT_EQ(rendered.pixelColor(shown.width() / 2, shown.height() - 3), background);
}

}  // namespace
