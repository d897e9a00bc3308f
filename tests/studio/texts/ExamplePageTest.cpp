// The example page examples/texts.vtn is made by this program: run this test binary with
// HMIKORVO_WRITE_EXAMPLE=<path> to write it again.
#include "studio/designer/TDesignerWindow.h"
#include "studio/document/TColor.h"
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/date/TDateObject.h"
#include "studio/objects/text/TTextObject.h"
#include "studio/objects/time/TTimeObject.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Takes the height as a positive number and stores it negated, so font(22, 700) gives height -22
// and weight 700.
TLogFont font(int height, int weight = 400)
{
    TLogFont f;
    f.faceName = "Arial";
    f.height = -height;
    f.weight = weight;
    return f;
}

// A box of the given width keeps it (fit off), so its alignment shows; width 0 fits the text.
void addText(TPanelPage* page, int x, int y, const char* text, int height, std::uint16_t alignment,
             bool transparent, std::uint32_t colour, const char* link = nullptr, int width = 0)
{
    // Passing the page to the constructor puts the object on it, so nothing here adds or deletes
    // it.
    auto* object = new TTextObject(page, x, y);
    // The fields are copied out, changed and written back as a set, so those not named below keep
    // the values the constructor gave them.
    TTextFields f = object->fields();
    f.text = text;
    f.alignment = alignment;
    f.transparent = transparent;
    f.textColour = colour;
    // Heights above 18 count as headings and turn bold: the title at 22 gets weight 700, the texts
    // at 14 get 400.
    f.font = font(height, height > 18 ? 700 : 400);
    f.fit = width == 0;
    if (link) {
        f.link = true;
        f.linkTarget = link;
    }
    object->setFields(f);
    // The fit comes after setFields because the size depends on the text and font just set.
    if (width == 0) {
        object->fitToText(text, TTextObject::fitWidth | TTextObject::fitHeight);
        return;
    }
    // The height of 1 is only a placeholder: the fit below replaces it and leaves the width alone.
    // Setting the rectangle after the fit would leave a box one unit high.
    object->setPageRect(QRect(x, y, width, 1));
    object->fitToText(text, TTextObject::fitHeight);
}

// Both tests build from this one function. It makes eight texts, one date and one time, which
// SavesAndReloadsUnchanged counts and compares in order with the stored example, so a change here
// needs the example written again.
void buildExample(TPanelPage* page)
{
    page->setBackground({}, true, TColor::fromRgb(0xF4, 0xF1, 0xE8));
    addText(page, 16, 12, "Texts, dates and times", 22, TTextFields::alignLeft, true, 0x5A3A1E);
    addText(page, 16, 48, "Transparent text", 14, TTextFields::alignLeft, true, 0x000000);
    // Three opaque boxes of one width: the grey shows where each text sits in its box.
    addText(page, 16, 74, "Left-aligned", 14, TTextFields::alignLeft, false, 0x000000, nullptr, 260);
    addText(page, 16, 98, "Centred", 14, TTextFields::alignCenter, false, 0x000080, nullptr, 260);
    addText(page, 16, 122, "Right-aligned", 14, TTextFields::alignRight, false, 0x006000, nullptr, 260);
    addText(page, 16, 152, "https://example.org/", 14, TTextFields::alignLeft, true, 0,
            "https://example.org/");
    addText(page, 16, 190, "Date:", 14, TTextFields::alignLeft, true, 0);
    addText(page, 16, 216, "Time:", 14, TTextFields::alignLeft, true, 0);
    auto* date = new TDateObject(page, 90, 190);
    auto* time = new TTimeObject(page, 90, 216);
    // The braced list needs one element type, so both pointers are cast to the base class they
    // share.
    for (TTextObject* clock : {static_cast<TTextObject*>(date), static_cast<TTextObject*>(time)}) {
        clock->setFont(font(14, 700));
        // The copy is taken after setFont, because setFields writes the whole set back and an
        // earlier copy would carry the old font.
        TTextFields f = clock->fields();
        f.textColour = 0x800000;
        clock->setFields(f);
        clock->fitToText({}, TTextObject::fitWidth | TTextObject::fitHeight);
    }
}

// Writes each object to a stream of its own. Comparing two results then checks the number of
// objects, their order and every stored byte, and a failure points to the object that differs.
std::vector<std::vector<std::uint8_t>> records(const TPanelPage& page)
{
    std::vector<std::vector<std::uint8_t>> out;
    for (const TPanelObject* object : page.objects()) {
        TPanelStream s;
        TKindRegistry::instance().writeEntry(s, object);
        out.push_back(s.bytes());
    }
    return out;
}

// The kinds are registered once, before the first test, while the clock is set and cleared around
// each one. The folder and the files saved in it go when the fixture is destroyed.
class ExamplePage : public testing::Test {
protected:
    static void SetUpTestSuite() { TTextObject::registerKinds(); }
    void SetUp() override
    {
        // A fixed moment keeps what the date and time objects show, and so their fitted size,
        // independent of when the test runs.
        TTextObject::setClock([] { return QDateTime(QDate(2026, 12, 18), QTime(12, 0, 0)); });
    }
    void TearDown() override { TTextObject::setClock({}); }
    QTemporaryDir dir;
    TScriptedInteraction scripted;
};

TEST_F(ExamplePage, Generate)
{
    // Without the variable the test is skipped, so an ordinary run never overwrites the example.
    const QString target = qEnvironmentVariable("HMIKORVO_WRITE_EXAMPLE");
    if (target.isEmpty())
        GTEST_SKIP() << "HMIKORVO_WRITE_EXAMPLE names the file to write";
    TDesignerWindow w({}, dir.filePath("s.ini").toStdString());
    buildExample(w.page());
    // The answer has to be in place before saveAs, which asks for the file name.
    scripted.answerFile(target);
    ASSERT_TRUE(w.saveAs());
}

TEST_F(ExamplePage, SavesAndReloadsUnchanged)
{
    const QString example =
        qEnvironmentVariable("HMIKORVO_TEST_SOURCE_DIR") + QStringLiteral("/examples/texts.vtn");
    TDesignerWindow first({example}, dir.filePath("s.ini").toStdString());
    // The title shows that the page was really opened. The test stops here if not, since the later
    // comparisons would say nothing useful.
    ASSERT_EQ(first.windowTitle(), "HMI Korvo Studio - texts");
    std::vector<std::string> kinds;
    for (const TPanelObject* object : first.page()->objects())
        kinds.push_back(object->kindName());
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "Text"), 8);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "Date"), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "Time"), 1);

    const QString copy = dir.filePath("copy.vtn");
    scripted.answerFile(copy);
    ASSERT_TRUE(first.saveAs());
    // A second window reads the copy from disk, so the comparison covers both writing and reading.
    TDesignerWindow second({copy}, dir.filePath("s.ini").toStdString());
    EXPECT_EQ(records(*second.page()), records(*first.page()));
    EXPECT_EQ(second.page()->backgroundColor(), first.page()->backgroundColor());

    // The committed page is what the generator builds (the save assigns the creation order).
    TDesignerWindow built({}, dir.filePath("s.ini").toStdString());
    buildExample(built.page());
    // The loop uses one index for both pages, so unequal counts must end the test first.
    ASSERT_EQ(built.page()->objects().size(), first.page()->objects().size());
    for (std::size_t i = 0; i < built.page()->objects().size(); ++i) {
        const auto* a = dynamic_cast<const TTextObject*>(built.page()->objects()[i]);
        const auto* b = dynamic_cast<const TTextObject*>(first.page()->objects()[i]);
        // Date and time objects derive from TTextObject and pass the cast too. Any other kind
        // gives null and stops the test before the fields are read.
        ASSERT_TRUE(a && b);
        // Sizes follow the fonts of the machine; the fields do not.
        EXPECT_EQ(a->fields(), b->fields()) << i;
    }
}

}  // namespace
