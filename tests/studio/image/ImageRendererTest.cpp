// The picture renderers: bitmaps with alpha, placeable metafiles with and without stretching,
// and files that are missing, broken, huge or not pictures at all.
#include "TestPictures.h"

#include "studio/objects/picture/TBitmapRenderer.h"
#include "studio/objects/picture/TMetafileRenderer.h"

#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace TestPictures;

// A new QImage starts with undefined pixels, so the fill gives every untouched pixel a known
// colour to compare with.
QImage canvas(int w, int h, QColor fill = Qt::white)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(fill);
    return image;
}

// The QColor made from a QRgb drops the alpha and is opaque, so it can be compared directly with
// plain colours such as Qt::red.
QColor at(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

class Renderers : public testing::Test {
protected:
    // A failed write is reported by EXPECT_TRUE, but the test goes on with the path.
    std::string file(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(write(path, bytes));
        return path.toStdString();
    }

    // No load() comes first: draw() gets the file name and has to read the picture itself. The
    // canvas is white, so anything other than white was painted by the renderer.
    QImage drawn(TImageRenderer& renderer, const std::string& name, unsigned options, QRect rect, int w, int h)
    {
        QImage image = canvas(w, h);
        QPainter painter(&image);
        renderer.draw(options, rect, name, painter);
        return image;
    }

    // Each test gets its own fixture and so its own directory, which is why names such as huge.png
    // and wide.wmf can recur between tests.
    QTemporaryDir dir;
};

TEST_F(Renderers, PngAlphaBlendsOverWhatIsBelowAndIsStretchedOverTheRectangle)
{
    // Left half opaque red, right half half-transparent blue, 20 x 10 pixels.
    QImage picture(20, 10, QImage::Format_ARGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            picture.setPixel(x, y, x < 10 ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 255, 128));
    const std::string name = file("alpha.png", png(picture));
    TBitmapRenderer renderer;
    // The picture has no green, so any green in the result comes from the canvas below.
    QImage image = canvas(200, 100, QColor(0, 255, 0));
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&image);
        renderer.draw(0, QRect(0, 0, 200, 100), name, painter);
    }
    EXPECT_EQ(renderer.width(), 20);
    EXPECT_EQ(renderer.height(), 10);
    // The picture is enlarged ten times each way, so x = 50 shows source column 5 (red) and x =
    // 150 shows column 15 (blue).
    EXPECT_EQ(at(image, 50, 50), QColor(255, 0, 0));
    const QColor blend = at(image, 150, 50);
    // Alpha 128 keeps 127/255 of the canvas: green 255 becomes 127 and blue becomes 128. The
    // tolerances leave room for rounding.
    EXPECT_NEAR(blend.red(), 0, 2);
    EXPECT_NEAR(blend.green(), 127, 3);
    EXPECT_NEAR(blend.blue(), 128, 3);
    // Bitmaps fill the rectangle whatever the options say.
    EXPECT_EQ(at(image, 199, 99).blue(), blend.blue());
}

TEST_F(Renderers, PlaceableMetafileKeepsItsAspectUnlessStretched)
{
    // 2 x 1 inches into 300 x 300.
    const std::string name = file("wide.wmf", filledMetafile(2, 1, Qt::red));
    // At full width the picture is 300 x 150. Without options it lies at the top, rows 0 to 149;
    // centred it moves down by (300 - 150) / 2 = 75, rows 75 to 224; stretched it takes all 300
    // rows.
    struct Case {
        unsigned options;
        int redTop, redBottom;  // rows expected red at x = 150
    } cases[] = {
        {0, 0, 149},
        {TImageRenderer::drawStretch, 0, 299},
        {TImageRenderer::drawCenter, 75, 224},
    };
    for (const Case& c : cases) {
        TMetafileRenderer renderer;
        const QImage image = drawn(renderer, name, c.options, QRect(0, 0, 300, 300), 300, 300);
        // An inch is 25400 micrometres. The size comes from the file, so it is the same for every
        // drawing option.
        EXPECT_EQ(renderer.widthMicrometres(), 50800);
        EXPECT_EQ(renderer.heightMicrometres(), 25400);
        // Rows are sampled two pixels inside the edges, so rounding at the border cannot fail the
        // test.
        for (int y : {c.redTop + 2, (c.redTop + c.redBottom) / 2, c.redBottom - 2})
            EXPECT_EQ(at(image, 150, y), QColor(Qt::red)) << c.options << " row " << y;
        // For the stretched case these rows are -3 and 302, outside the canvas, and are skipped.
        // Centred, they are 72 and 227.
        for (int y : {c.redTop - 3, c.redBottom + 3}) {
            if (y >= 0 && y < 300) {
                EXPECT_EQ(at(image, 150, y), QColor(Qt::white)) << c.options << " row " << y;
            }
        }
    }
}

TEST_F(Renderers, PlaceableFrameAwayFromTheOriginStillFillsTheTarget)
{
    // The frame and the window start at (500, 300); red covers its left half.
    const QByteArray bytes = metafile(500, 300, 2500, 1300, 1000,
                                      {setWindowOrg(500, 300), setWindowExt(2000, 1000), nullPen(), selectObject(0),
                                       solidBrush(Qt::red), selectObject(1), rectangle(500, 300, 1500, 1300)});
    TMetafileRenderer renderer;
    const QImage image = drawn(renderer, file("offset.wmf", bytes), TImageRenderer::drawStretch, QRect(0, 0, 200, 100),
                               200, 100);
    // Ten units make one pixel, so red ends at x = (1500 - 500) / 10 = 100. Were the origin not
    // subtracted, red would begin at (50, 30) and this corner would stay white.
    EXPECT_EQ(at(image, 5, 5), QColor(Qt::red));
    EXPECT_EQ(at(image, 95, 95), QColor(Qt::red));
    EXPECT_EQ(at(image, 105, 50), QColor(Qt::white));
}

TEST_F(Renderers, TargetOfANarrowRectangleIsLimitedByItsHeight)
{
    TMetafileRenderer renderer;
    // The aspect used below comes from the loaded file, so a failed load ends the test here.
    ASSERT_TRUE(renderer.load(file("wide.wmf", filledMetafile(2, 1, Qt::red))));
    // The width is the limit here: 300 wide gives 150 high, placed at the rectangle's own corner.
    EXPECT_EQ(renderer.targetRect(0, QRect(10, 20, 300, 300)), QRect(10, 20, 300, 150));
    // The height is the limit here: 100 high gives 200 wide, and centring shifts it by (300 - 200)
    // / 2 = 50.
    EXPECT_EQ(renderer.targetRect(TImageRenderer::drawCenter, QRect(0, 0, 300, 100)), QRect(50, 0, 200, 100));
    EXPECT_EQ(renderer.targetRect(TImageRenderer::drawStretch, QRect(0, 0, 300, 100)), QRect(0, 0, 300, 100));
}

TEST_F(Renderers, PlaceableFrameDecidesTheScaleAndABrokenRecordEndsThePicture)
{
    // Red over the left half of a 2000 x 1000 frame, then blue over the right half.
    const auto records = [](bool brokenBetween) {
        std::initializer_list<Record> before = {setWindowOrg(0, 0), setWindowExt(2000, 1000), nullPen(), selectObject(0),
                                                solidBrush(Qt::red), selectObject(1), rectangle(0, 0, 1000, 1000)};
        std::vector<Record> all(before);
        // The record carries the function number of a rectangle but states a size far beyond the
        // end of the file.
        if (brokenBetween)
            all.push_back(rawRecord(0x7FFFFFFF, 0x041B));
        // The pen took index 0 and the red brush index 1, so the blue brush is object 2. Its
        // rectangle ends at y = 500, pixel row 50.
        for (const Record& r : {solidBrush(Qt::blue), selectObject(2), rectangle(1000, 0, 2000, 500)})
            all.push_back(r);
        return all;
    };
    struct Case {
        const char* name;
        bool broken;
        QColor right;  // at the top of the right half
    } cases[] = {{"whole.wmf", false, Qt::blue}, {"broken.wmf", true, Qt::white}};
    for (const Case& c : cases) {
        TMetafileRenderer renderer;
        const QImage image = drawn(renderer, file(c.name, metafile(0, 0, 2000, 1000, 1000, records(c.broken))),
                                   TImageRenderer::drawStretch, QRect(0, 0, 200, 100), 200, 100);
        // Red was drawn before the broken record and has to remain in both cases; only the blue
        // after it may be lost.
        EXPECT_EQ(at(image, 50, 50), QColor(Qt::red)) << c.name;
        EXPECT_EQ(at(image, 150, 20), c.right) << c.name;
        // Row 80 lies below the blue rectangle, so it is white in both files.
        EXPECT_EQ(at(image, 150, 80), QColor(Qt::white)) << c.name;
    }
}

TEST_F(Renderers, UnusableFilesDrawNothingAndAreTriedAgain)
{
    QImage small(8, 8, QImage::Format_ARGB32);
    small.fill(Qt::red);
    const QByteArray good = png(small);
    // The 30 bytes of truncated.wmf are the whole 22-byte placeable header and 8 of the 18 bytes
    // of the standard header. The last entry is complete but declares zero units per inch, which
    // would be the divisor for its size.
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"truncated.png", good.left(good.size() / 2)},
        {"huge.png", pngHeaderOnly(30000, 30000)},
        {"text.png", QByteArray("not a picture at all\n")},
        {"empty.png", QByteArray()},
        {"text.wmf", QByteArray("not a picture at all\n")},
        {"truncated.wmf", filledMetafile(1, 1, Qt::red).left(30)},
        {"zero-units.wmf", metafile(0, 0, 100, 100, 0, {rectangle(0, 0, 100, 100)})},
    };
    for (const auto& f : files) {
        const std::string name = file(f.name, f.bytes);
        auto renderer = TImageRenderer::forFile(name);
        const QImage image = drawn(*renderer, name, 0, QRect(0, 0, 50, 50), 50, 50);
        if (renderer->isLoaded())
            continue;  // a readable part was drawn; nothing to check beyond not crashing
        // The whole canvas is compared, so a single stray pixel fails the test.
        EXPECT_EQ(image, canvas(50, 50)) << f.name;
    }
    TBitmapRenderer missing;
    // The same renderer is asked twice for the same path, and the file appears only in between. A
    // failure remembered for that name would break the second load.
    EXPECT_FALSE(missing.load(dir.filePath("later.png").toStdString()));
    ASSERT_TRUE(write(dir.filePath("later.png"), good));
    EXPECT_TRUE(missing.load(dir.filePath("later.png").toStdString()));
}

TEST_F(Renderers, HugeDeclaredBitmapIsRefusedBeforeDecoding)
{
    EXPECT_TRUE(TBitmapRenderer::decode(QString::fromStdString(file("huge.png", pngHeaderOnly(30000, 30000)))).isNull());
    // This one has a long side but a small area: 70000 pixels, against 900 million in huge.png.
    EXPECT_TRUE(TBitmapRenderer::decode(QString::fromStdString(file("wide.png", pngHeaderOnly(70000, 1)))).isNull());
}

TEST(RendererChoice, MetafileByExtensionInAnyCase)
{
    for (const char* name : {"a.wmf", "A.WMF", "dir/b.Wmf"})
        EXPECT_NE(dynamic_cast<TMetafileRenderer*>(TImageRenderer::forFile(name).get()), nullptr) << name;
    // Only the last suffix counts, so a.wmf.png is a bitmap, as are a name without a suffix and an
    // empty one. None of these files exists; the choice is made from the name alone.
    for (const char* name : {"a.png", "image", "a.wmf.png", ""})
        EXPECT_NE(dynamic_cast<TBitmapRenderer*>(TImageRenderer::forFile(name).get()), nullptr) << name;
}

}  // namespace
