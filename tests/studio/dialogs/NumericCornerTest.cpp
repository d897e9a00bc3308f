// In the designer the lower-right corner of a text-format Numeric variable is its sizing
// border: pressing there resizes the object as its lower-right handle does.
#include "EditorFixture.h"

#include "studio/objects/TValueFormat.h"
#include "studio/objects/numeric/TNumericVariable.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace {

// Shows the page without a window on the screen, so that mouse events reach real, visible widgets.
class NumericCorner : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        owner.setAttribute(Qt::WA_DontShowOnScreen);
        page->setGeometry(0, 0, 800, 800);
        owner.show();
    }

    // Gives an object of 100 by 40 pixels at (32, 32) in the wanted format. fit is turned off
    // before the rectangle is set, so that the size is the one given here and not that of the
    // text.
    TNumericVariable* numeric(int format)
    {
        auto* object = new TNumericVariable(page, 32, 32);
        TNumericFields f = object->numericFields();
        f.format = std::uint16_t(format);
        object->setNumericFields(f);
        TTextFields t = object->fields();
        t.fit = false;
        object->setFields(t);
        object->setPageRect(QRect(32, 32, 100, 40));
        return object;
    }

    // Presses on the object, drags over the page and releases there.
    void drag(TNumericVariable* object, QPoint pressed, QPoint released)
    {
        // pressed is in the object's coordinates, released in the page's: the press goes to the
        // object, the move and the release to the page.
        QTest::mousePress(object, Qt::LeftButton, {}, pressed);
        QTest::mouseMove(page, released);
        QTest::mouseRelease(page, Qt::LeftButton, {}, released);
    }
};

TEST_F(NumericCorner, ThePressInTheCornerResizesATextFormatObject)
{
    TNumericVariable* object = numeric(TValueFormat::text);
    const auto hover = [object](QPoint at) {
        // A move without a button is a hover. sendEvent delivers it before it returns, so the
        // cursor read next is already the new one.
        QMouseEvent move(QEvent::MouseMove, at, object->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(object, &move);
        return object->cursor().shape();
    };
    // 5 pixels from the right and the lower edge of the object, and so within the corner; (50, 20)
    // is its middle.
    EXPECT_EQ(hover(QPoint(95, 35)), Qt::SizeFDiagCursor);
    EXPECT_EQ(hover(QPoint(50, 20)), Qt::ArrowCursor);
    // QRect's corner points are inclusive: (207, 127) below means edges at 208 and 128, which are
    // 13 and 8 grid steps of 16. The upper-left corner stays at (32, 32).
    drag(object, QPoint(95, 35), QPoint(200, 120));
    // The moved corner snaps to the 16-pixel grid.
    EXPECT_EQ(object->pageRect(), QRect(QPoint(32, 32), QPoint(207, 127)));
    EXPECT_TRUE(page->isModified());
}

// Changes one condition at a time: a text format pressed away from the corner, then the corner of
// another format. Only the size is compared, because such a press may still move the object.
TEST_F(NumericCorner, ElsewhereOrInOtherFormatsThePressDoesNotResize)
{
    for (const auto& [format, point] : {std::pair{int(TValueFormat::text), QPoint(80, 20)},
                                        std::pair{int(TValueFormat::unsignedInteger), QPoint(95, 35)}}) {
        TNumericVariable* object = numeric(format);
        drag(object, point, QPoint(200, 120));
        EXPECT_EQ(object->pageRect().size(), QSize(100, 40)) << format;
        // Both rounds use the same place, so the first object has to go before the second is
        // pressed.
        delete object;
    }
}

}  // namespace
