// An object inserted with "fit width and height" takes the size of its text in the page's font
// at once, so the text is drawn whole in the designer, the render and the test run (the Input
// field's insert is tested with its kind).
#include "EditorFixture.h"

#include "studio/designer/TDesignerCommand.h"
#include "studio/designer/TPageRenderer.h"
#include "studio/document/TFontMapping.h"
#include "studio/objects/numeric/TNumericVariable.h"

#include <QFontMetrics>

namespace {

using namespace TDesignerCommand;

class InsertFit : public EditorFixture {
protected:
    TPanelObject* insert(int command, QPoint at)
    {
        editor->beginInsert(command);
        return editor->insertAt(at);
    }

    // Rows of the rendered page inside rect that hold a dark pixel.
    static std::vector<int> inkRows(const QImage& image, const QRect& rect)
    {
        std::vector<int> rows;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (qGray(image.pixel(x, y)) < 96) {
                    rows.push_back(y);
                    break;
                }
        return rows;
    }
};

TEST_F(InsertFit, TextKindsTakeTheSizeOfTheirTextInThePageFont)
{
    const QFontMetrics metrics(TFontMapping::toQFont(page->defaultFont()));
    ASSERT_GT(metrics.height(), 20) << "the new page's font is taller than the default box";
    const struct {
        int command;
        const char* sample;
    } kinds[] = {{insertText, "Text"}, {insertNumericVariable, " 00000"}, {insertDate, "00-00-00 "},
                 {insertTime, "00:00:00 "}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.sample);
        auto* object = qobject_cast<TTextObject*>(insert(kind.command, QPoint(64, 96)));
        ASSERT_TRUE(object);
        const QRect r = object->pageRect();
        EXPECT_EQ(r.topLeft(), QPoint(64, 96));  // where it was put, also when right-aligned
        EXPECT_EQ(r.height(), metrics.height());
        EXPECT_EQ(r.width(), metrics.horizontalAdvance(QString::fromLatin1(kind.sample)));
        EXPECT_EQ(object->fields().font, page->defaultFont());
        delete object;
    }
}

TEST_F(InsertFit, InsertedNumericAndTextAreDrawnWhole)
{
    page->resize(320, 504);
    auto* label = insert(insertText, QPoint(16, 16));
    auto* numeric = insert(insertNumericVariable, QPoint(16, 96));
    ASSERT_TRUE(label && numeric);
    // The designer shows a Numeric variable's offline value after the first cycle; the
    // selection frame would be ink of its own.
    editor->clearSelection();
    page->runScriptCycle();
    const QImage image = TPageRenderer::render(*page, {QSize(320, 504), false});
    for (const TPanelObject* object : {label, numeric}) {
        const QRect r = object->pageRect();
        const auto rows = inkRows(image, r);
        ASSERT_FALSE(rows.empty()) << object->kindName();
        // Ink below the old 20-pixel box: the lower half of the glyphs is there.
        EXPECT_GT(rows.back(), r.top() + 20) << object->kindName();
        EXPECT_LT(rows.back(), r.bottom()) << object->kindName();
    }
}

}  // namespace
