// Image and Frame objects: records, copies without names, drawing in the designer and at run
// time over the page, the Image dialog, and the page's background image.
#include "ObjectRecords.h"
#include "TestPictures.h"

#include "studio/objects/TStudioKinds.h"
#include "studio/document/TColor.h"
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelFile.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/TObjectSnapshot.h"
#include "studio/objects/frame/TFrameObject.h"
#include "studio/objects/image/TImageDlg.h"
#include "studio/objects/image/TImageObject.h"
#include "studio/objects/picture/TBitmapRenderer.h"
#include "studio/objects/picture/TMetafileRenderer.h"

#include "ui_imageDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace TestPictures;

// Building a QColor from a pixel drops its alpha and makes it opaque, so the result can be
// compared directly with the plain colours in the tests.
QColor at(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// Each test gets a new owner, page and temporary directory, so objects and files of one test
// cannot reach another. Tests place objects on the page, draw it into an image and probe single
// pixels.
class ImageObjects : public testing::Test {
protected:
    // Runs once, before the first fixture of the suite is built, because the tests make objects
    // from records and from the insert registry and use the results straight away.
    static void SetUpTestSuite() { TStudioKinds::registerAll(); }

    ImageObjects()
    {
        // Must be set before show(): the widget then counts as shown, with no window appearing on
        // the screen.
        owner.setAttribute(Qt::WA_DontShowOnScreen);
        owner.resize(400, 400);
        page = new TPanelPage(&owner);
        page->setGeometry(0, 0, 400, 400);
        // Green differs from the white that render() fills in, from the designer's grey and from
        // the pictures' colours, so a green pixel proves that the page shows through.
        page->setBackground({}, true, TColor::fromRgb(0, 255, 0));
        owner.show();
    }

    // Sets the mode first and then delivers posted events, so that pending changes take effect
    // before the drawing. The fill is needed because a new QImage has undefined contents. The page
    // stays in the given mode afterwards.
    QImage render(int mode)
    {
        page->setMode(mode);
        QCoreApplication::sendPostedEvents();
        QImage image(page->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        page->render(&image);
        return image;
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // 40 x 20 pixels: left half transparent, right half opaque red.
    QString halfTransparentPng()
    {
        QImage picture(40, 20, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        for (int y = 0; y < 20; ++y)
            for (int x = 20; x < 40; ++x)
                picture.setPixel(x, y, qRgba(255, 0, 0, 255));
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(write(path("half.png"), png(picture)));
        return path("half.png");
    }

    // Members are destroyed in reverse order, so the owner, declared later, goes before the
    // directory and the scripted answers that its objects may still use.
    QTemporaryDir dir;
    TScriptedInteraction scripted;
    QWidget owner;
    TPanelPage* page = nullptr;
};

TEST_F(ImageObjects, RecordsAreWrittenBackByteForByte)
{
    auto* image = new TImageObject(page, 12, 34);
    image->setFileName("pictures/logo.wmf");
    image->setFitToFrame(false);
    image->setShowFrame(true);
    auto* frame = new TFrameObject(page, 5, 6, 70, 80);
    // Each byte gets a different value, starting at 0xA0, so a shifted, swapped or dropped byte
    // shows up in the comparison.
    TFrameObject::Settings settings{};
    for (std::size_t i = 0; i < settings.size(); ++i)
        settings[i] = std::uint8_t(0xA0 + i);
    frame->setStoredBlock(7, settings);
    frame->setName("kept");
    for (TPanelObject* original : {static_cast<TPanelObject*>(image), static_cast<TPanelObject*>(frame)}) {
        const auto bytes = recordOf(*original);
        std::unique_ptr<TPanelObject> copy(readEntry(bytes, page));
        ASSERT_TRUE(copy) << original->kindName();
        EXPECT_EQ(recordOf(*copy), bytes) << original->kindName();
    }
    // A round trip alone would miss a layout change made in reading and writing alike, so fixed
    // places of the record are checked as well. The tag is stored low byte first: 305 is 0x0131,
    // that is 0x31 and then 0x01.
    const auto bytes = recordOf(*image);
    // Tag, zero flags, ..., the file name, fit 0, frame 1 at the end.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 305);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 2, bytes.begin() + 6), std::vector<std::uint8_t>(4, 0));
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 2, bytes.end()), (std::vector<std::uint8_t>{0, 1}));
    std::unique_ptr<TPanelObject> frameCopy(readEntry(recordOf(*frame), page));
    EXPECT_EQ(frameCopy->name(), "kept");  // a name from a file stays
    EXPECT_EQ(static_cast<TFrameObject&>(*frameCopy).settings(), settings);
    EXPECT_EQ(static_cast<TFrameObject&>(*frameCopy).reserved(), 7);
}

TEST_F(ImageObjects, InsertedObjectsHaveTheirDefaultsAndCopiesHaveNoName)
{
    // The insert registry goes by other numbers than the records: an image is found under 304
    // here, while its record starts with 305.
    std::unique_ptr<TPanelObject> image(TInsertRegistry::instance().find(304)->make(page, QPoint(10, 20)));
    EXPECT_EQ(image->name(), "image");
    EXPECT_EQ(image->pageRect(), QRect(10, 20, 240, 160));
    EXPECT_EQ(static_cast<TImageObject&>(*image).fileName(), "image");
    EXPECT_TRUE(static_cast<TImageObject&>(*image).fitToFrame());
    std::unique_ptr<TPanelObject> frame(TInsertRegistry::instance().find(313)->make(page, QPoint(1, 2)));
    EXPECT_EQ(frame->name(), "");
    EXPECT_EQ(frame->script(), "Kommentar");
    EXPECT_EQ(static_cast<TFrameObject&>(*frame).settings(),
              (TFrameObject::Settings{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0}));
    // A new frame has no name, so without this line the loop below could not show that copying
    // removes one.
    frame->setName("named");
    for (TPanelObject* original : {image.get(), frame.get()}) {
        std::unique_ptr<TPanelObject> copy(original->clone(5, 5, page));
        EXPECT_EQ(copy->name(), "") << original->kindName();
        EXPECT_EQ(copy->pageRect(), original->pageRect().translated(5, 5));
        // A snapshot has to drop the name just as clone does, unlike a record read from a file,
        // which keeps it.
        std::unique_ptr<TPanelObject> restored(original->makeSnapshot()->createObject(0, 0, page));
        EXPECT_EQ(restored->name(), "") << original->kindName();
    }
    EXPECT_EQ(static_cast<TImageObject*>(image->clone(0, 0, page))->fileName(), "image");
}

TEST_F(ImageObjects, TransparentPartsShowThePageAtRunTimeAndGreyInTheDesigner)
{
    auto* image = new TImageObject(page, 100, 100);
    image->setFileName(halfTransparentPng().toStdString());
    // The 40 x 20 picture is drawn at twice its size, so its transparent half ends at x = 140. The
    // probes at 120 and 160 lie in the middle of each half, clear of any blending where they meet.
    image->setPageRect(QRect(100, 100, 80, 40));
    const QImage designer = render(TPanelPage::DesignerMode);
    EXPECT_EQ(at(designer, 120, 120), QColor(192, 192, 192));
    EXPECT_EQ(at(designer, 160, 120), QColor(Qt::red));
    EXPECT_EQ(at(designer, 100, 100), QColor(Qt::black));  // the designer's frame
    const QImage run = render(TPanelPage::TestRunMode);
    EXPECT_EQ(at(run, 120, 120), QColor(0, 255, 0));
    EXPECT_EQ(at(run, 160, 120), QColor(Qt::red));
    EXPECT_EQ(at(run, 100, 120), QColor(0, 255, 0));  // no frame unless asked
    image->setShowFrame(true);
    EXPECT_EQ(at(render(TPanelPage::TestRunMode), 100, 120), QColor(Qt::black));
}

TEST_F(ImageObjects, MissingPictureShowsOnlyTheFrameInTheDesigner)
{
    auto* image = new TImageObject(page, 10, 10);  // its file "image" does not exist
    const QImage designer = render(TPanelPage::DesignerMode);
    EXPECT_EQ(at(designer, 10, 10), QColor(Qt::black));
    // (100, 80) lies well inside the default 240 x 160 area that starts at (10, 10), so it shows
    // the filling and not the border.
    EXPECT_EQ(at(designer, 100, 80), QColor(192, 192, 192));
    EXPECT_FALSE(image->renderer()->isLoaded());
}

TEST_F(ImageObjects, FrameDrawsItsOutlineOverThePage)
{
    // The last column is 50 + 60 - 1 = 109 and the last row 50 + 30 - 1 = 79. The probe at (80,
    // 65) is inside and stays green, since only the outline is drawn.
    new TFrameObject(page, 50, 50, 60, 30);
    for (int mode : {TPanelPage::DesignerMode, TPanelPage::TestRunMode}) {
        const QImage image = render(mode);
        EXPECT_EQ(at(image, 50, 60), QColor(Qt::black));
        EXPECT_EQ(at(image, 109, 60), QColor(Qt::black));
        EXPECT_EQ(at(image, 80, 79), QColor(Qt::black));
        EXPECT_EQ(at(image, 80, 65), QColor(0, 255, 0));
    }
}

TEST_F(ImageObjects, MetafileImageStretchesOnlyWhenFitToFrame)
{
    // The picture is twice as wide as it is high, so without stretching it fills only the top 200
    // x 100 of the square and y = 150 stays green. The upper-case extension must lead to the
    // metafile renderer too.
    ASSERT_TRUE(write(path("wide.WMF"), filledMetafile(2, 1, Qt::blue)));
    auto* image = new TImageObject(page, 0, 0);
    image->setFileName(path("wide.WMF").toStdString());
    image->setPageRect(QRect(0, 0, 200, 200));
    ASSERT_NE(dynamic_cast<const TMetafileRenderer*>(image->renderer()), nullptr);
    image->setFitToFrame(false);
    QImage run = render(TPanelPage::TestRunMode);
    EXPECT_EQ(at(run, 100, 50), QColor(Qt::blue));
    EXPECT_EQ(at(run, 100, 150), QColor(0, 255, 0));
    image->setFitToFrame(true);
    run = render(TPanelPage::TestRunMode);
    EXPECT_EQ(at(run, 100, 150), QColor(Qt::blue));
}

TEST_F(ImageObjects, DialogStoresTheChosenFileAndSizesTheObjectToHalfThePicture)
{
    QImage picture(200, 100, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const QString oldCurrent = QDir::currentPath();
    // A file chosen from the current directory is stored by its bare name, one from elsewhere with
    // its full path. The two choices below check both.
    QDir::setCurrent(dir.path());
    ASSERT_TRUE(write(path("here.png"), png(picture)));
    QDir(dir.path()).mkdir(QStringLiteral("other"));
    ASSERT_TRUE(write(path("other/there.png"), png(picture)));

    auto* image = new TImageObject(page, 30, 40);
    image->setFitToFrame(false);
    bool newPicture = false;
    {
        TImageDlg dialog(*image);
        // The box is ticked and locked although the object has the setting switched off; accepting
        // the dialog then switches it on, as checked further down.
        EXPECT_TRUE(dialog.ui().fitBox->isChecked());
        EXPECT_FALSE(dialog.ui().fitBox->isEnabled());
        scripted.answerFile(path("other/there.png"));
        dialog.choose();
        EXPECT_EQ(dialog.ui().fileNameEdit->text(), path("other/there.png"));
        scripted.answerFile(path("here.png"));
        dialog.choose();
        EXPECT_EQ(dialog.ui().fileNameEdit->text(), QStringLiteral("here.png"));
        dialog.ui().nameEdit->setText(QStringLiteral("IMAGE"));  // differs only in case: kept
        dialog.accept();
        // Read before the block ends, because the dialog is destroyed there and applyDialogChanges
        // needs the answer afterwards.
        newPicture = dialog.newPicture();
    }
    image->applyDialogChanges(newPicture);
    EXPECT_EQ(image->fileName(), "here.png");
    EXPECT_TRUE(image->fitToFrame());
    EXPECT_EQ(image->name(), "image");
    // Half of 200 x 100 is 100 x 50, and the position stays. The object thus ends at (129, 89),
    // and the pixel checked next lies just inside that corner.
    EXPECT_EQ(image->pageRect(), QRect(30, 40, 100, 50));
    EXPECT_EQ(at(render(TPanelPage::TestRunMode), 125, 85), QColor(Qt::red));
    // The current directory belongs to the whole process, so it is put back for the tests that
    // follow.
    QDir::setCurrent(oldCurrent);
}

// OK keeps a size the author gave the object unless another picture was chosen.
TEST_F(ImageObjects, DialogKeepsTheSizeUnlessAnotherPictureIsChosen)
{
    QImage picture(200, 100, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(write(path("first.png"), png(picture)));
    ASSERT_TRUE(write(path("second.png"), png(picture.scaled(60, 40))));
    auto* image = new TImageObject(page, 30, 40);
    image->setFileName(path("first.png").toStdString());
    // Deliberately not 100 x 50, half of the picture, so an unwanted resize would show.
    image->setPageRect(QRect(30, 40, 150, 70));  // resized by hand
    // The steps run in order on the same object: two must leave the size alone, and the last
    // halves 60 x 40 to 30 x 20.
    const struct {
        const char* chosen;  // nullptr: no file chosen
        QRect size;
    } steps[] = {
        {nullptr, QRect(30, 40, 150, 70)},
        {"first.png", QRect(30, 40, 150, 70)},  // the same picture again
        {"second.png", QRect(30, 40, 30, 20)},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.chosen ? step.chosen : "none");
        // Queued before the dialog opens, because openPropertiesDialog blocks until it is closed;
        // the dialog's own event loop then runs this. Capturing step by reference is fine, as the
        // call returns within the same round.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TImageDlg*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            if (step.chosen) {
                scripted.answerFile(path(step.chosen));
                dialog->choose();
            }
            // Shows that accepting the dialog stores its settings even when the size is left as it
            // was.
            dialog->ui().showFrameBox->setChecked(true);
            dialog->accept();
        });
        EXPECT_EQ(image->openPropertiesDialog(), 1);
        EXPECT_EQ(image->pageRect(), step.size);
        EXPECT_TRUE(image->showFrame());
    }
}

TEST_F(ImageObjects, PageDrawsItsBackgroundImageBesideThePageFileUnlessSwitchedOff)
{
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(QColor(0, 0, 255));
    ASSERT_TRUE(write(path("back.png"), png(picture)));
    ASSERT_TRUE(write(path("back.wmf"), filledMetafile(1, 1, QColor(255, 0, 255))));
    // Gives the page a folder: the bare names back.png and back.wmf are looked up beside this
    // file, which itself need not exist.
    page->setFileName(path("panel.vtn").toStdString());
    // Smaller than the 400 x 400 widget, so that x = 330 is outside the page area and shows the
    // designer's grey.
    page->setPageSize(320, 300);
    page->setBackground("back.png", true, TColor::fromRgb(0, 255, 0));
    QImage image = render(TPanelPage::DesignerMode);
    EXPECT_EQ(at(image, 5, 5), QColor(0, 0, 255));
    EXPECT_EQ(at(image, 315, 295), QColor(0, 0, 255));  // stretched over the page area
    EXPECT_EQ(at(image, 330, 5), QColor(192, 192, 192));  // outside it
    EXPECT_EQ(at(render(TPanelPage::TestRunMode), 160, 150), QColor(0, 0, 255));
    page->setShowBackgroundImage(false);
    EXPECT_EQ(at(render(TPanelPage::DesignerMode), 5, 5), QColor(0, 255, 0));
    page->setShowBackgroundImage(true);
    // A square metafile keeps its aspect: it covers the top 320 x 300 as far as it goes.
    page->setBackground("back.wmf", true, TColor::fromRgb(0, 255, 0));
    emit page->backgroundChanged();
    image = render(TPanelPage::DesignerMode);
    // Kept square, the metafile covers 300 x 300 of the 320 x 300 area, so x = 150 is on it and x
    // = 310 shows the background colour to its right.
    EXPECT_EQ(at(image, 150, 150), QColor(255, 0, 255));
    EXPECT_EQ(at(image, 310, 150), QColor(0, 255, 0));
}

TEST_F(ImageObjects, PageFileWithImageFrameAndBackgroundLoadsAgain)
{
    auto* image = new TImageObject(page, 10, 10);
    image->setFileName("half.png");
    new TFrameObject(page, 20, 20, 30, 30);
    page->setBackground("back.png", false, 0x123456);
    TPanelFile file;
    const std::string name = path("saved.vtn").toStdString();
    ASSERT_TRUE(file.save(*page, name));
    // Loading goes through a second TPanelFile, so nothing the first one kept from saving can help
    // it.
    TPanelFile again;
    std::unique_ptr<TPanelPage> loaded(again.load(name, &owner));
    ASSERT_TRUE(loaded);
    // ASSERT, because the lines below index both objects; the order on the page has to survive
    // saving too.
    ASSERT_EQ(loaded->objects().size(), 2u);
    EXPECT_EQ(static_cast<TImageObject*>(loaded->objects()[0])->fileName(), "half.png");
    EXPECT_STREQ(loaded->objects()[1]->kindName(), "other");
    EXPECT_EQ(loaded->backgroundImage(), "back.png");
}

}  // namespace
