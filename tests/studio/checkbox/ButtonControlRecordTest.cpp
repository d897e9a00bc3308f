// Check box and Radio button records, defaults, the channel and area messages, and drawing.
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/checkbox/TCheckBoxObject.h"
#include "studio/objects/radio/TRadioButtonObject.h"

#include "plcvar/interface/IDatabaseServer.h"

#include <QAbstractButton>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Tests turn an object into bytes with entry(), check known offsets and rebuild it with
// readBack(). An entry starts with the kind number (2 bytes) and the kind's own flags (4 bytes);
// the common flags follow from byte 6.
class ButtonControls : public testing::Test {
protected:
    // Reading an entry looks its kind up in the registry, so both kinds have to be registered
    // before the first test.
    static void SetUpTestSuite()
    {
        TCheckBoxObject::registerKind();
        TRadioButtonObject::registerKind();
    }
    static std::vector<std::uint8_t> entry(const TPanelObject& object)
    {
        TPanelStream s;
        TKindRegistry::instance().writeEntry(s, &object);
        EXPECT_TRUE(s.good());
        return s.bytes();
    }
    // Little-endian: bytes 00 01 A0 C8 give 0xC8A00100. The top byte is made unsigned first,
    // because 0xC8 shifted by 24 does not fit a signed int.
    static std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at)
    {
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
    }
    // Gives null when the entry holds another kind. Callers keep the result in a unique_ptr, so it
    // is destroyed before the fixture's page.
    template <class T>
    T* readBack(const std::vector<std::uint8_t>& bytes)
    {
        TPanelStream s(bytes);
        TPanelObject* object = TKindRegistry::instance().readEntry(s, &page);
        EXPECT_TRUE(s.good());
        return dynamic_cast<T*>(object);
    }
    TPanelPage page{nullptr};
};

// Weight 700 is what makes the control's font bold in the SetFont test.
TLogFont courier()
{
    TLogFont f;
    f.faceName = "Courier New";
    f.height = -13;
    f.weight = 700;
    return f;
}

TEST_F(ButtonControls, CheckBoxRecordRoundTrip)
{
    struct Case {
        int area, datablock, bitAddress;
        bool invert, ownFont;
        const char* caption;
        std::uint32_t flags;  // the own flags word as stored
        std::uint8_t kindByte;
    };
    // The own flags hold the low byte of the data block number at the top, the area in bits 20 to
    // 23, and 0x100 for an inverted box. The number's high byte goes to the common flags: 0x1234
    // gives 0x34 in the top byte and kindByte 0x12.
    const Case cases[] = {
        {PLC_AREA_OUTPUT, 0, 3, false, false, "Pump", 0x00400000, 0},
        {PLC_AREA_REGISTER, 0, 37, true, true, "Inverted", 0x00500100, 0},
        {PLC_AREA_DATABLOCK, 0x1234, 0, false, false, "", 0x34100200, 0x12},
        {PLC_AREA_OBJECTS, 200, 1, true, false, "Object", 0xC8A00100, 0},
        {PLC_AREA_MEMORY, 5, -1, false, false, "No address", 0x05300000, 0},
    };
    for (const Case& c : cases) {
        auto* box = new TCheckBoxObject(&page, 10, 20);
        TCheckBoxFields f = box->fields();
        f.area = c.area;
        f.datablock = c.datablock;
        f.bitAddress = c.bitAddress;
        f.invert = c.invert;
        f.ownFont = c.ownFont;
        if (c.ownFont)
            f.font = courier();
        f.caption = c.caption;
        box->setFields(f);
        box->setChannel(5);
        box->setScript("$deviceID=\"7\";");
        const auto bytes = entry(*box);
        ASSERT_GE(bytes.size(), 10u);
        EXPECT_EQ(bytes[0] | bytes[1] << 8, 320);
        EXPECT_EQ(u32(bytes, 2), c.flags) << c.caption;
        EXPECT_EQ(bytes[7], c.kindByte) << c.caption;  // byte 1 of the common flags
        // The bit address closes the record; -1 is stored as 0xFFFFFFFF.
        EXPECT_EQ(u32(bytes, bytes.size() - 4), std::uint32_t(c.bitAddress));

        const std::unique_ptr<TCheckBoxObject> back(readBack<TCheckBoxObject>(bytes));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->fields(), f) << c.caption;
        EXPECT_EQ(back->channel(), 5);
        EXPECT_EQ(back->deviceIdOverride(), 7);
        EXPECT_EQ(back->control()->text().toStdString(), c.caption);
        // Writing the copy again must give identical bytes, which also covers stored data that
        // fields() does not show.
        EXPECT_EQ(entry(*back), bytes);
        delete box;
    }
}

TEST_F(ButtonControls, RadioButtonRecordRoundTrip)
{
    struct Case {
        int area, datablock, address, value;
        std::uint8_t reservedByte;
        std::uint32_t reservedWord;
        std::uint32_t flags;
    };
    // Data block 300 is 0x12C, so 0x2C lands in the top byte of the flags and 0x01 in byte 7. The
    // reserved fields must survive reading and writing, whatever they contain.
    const Case cases[] = {
        {PLC_AREA_REGISTER, 0, 10, 2, 0, 0, 0x00500000},
        {PLC_AREA_DATABLOCK, 300, 4, 65535, 9, 0xDEADBEEF, 0x2C100001},
        {PLC_AREA_DEFAULT, 0, -1, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto* radio = new TRadioButtonObject(&page, 0, 0);
        TRadioButtonFields f = radio->fields();
        f.area = c.area;
        f.datablock = c.datablock;
        f.address = c.address;
        f.value = c.value;
        f.reservedByte = c.reservedByte;
        f.reservedWord = c.reservedWord;
        radio->setFields(f);
        const auto bytes = entry(*radio);
        EXPECT_EQ(bytes[0] | bytes[1] << 8, 321);
        EXPECT_EQ(u32(bytes, 2), c.flags);
        EXPECT_EQ(bytes[7], std::uint8_t(c.datablock >> 8));
        EXPECT_EQ(u32(bytes, bytes.size() - 4), c.reservedWord);
        EXPECT_EQ(bytes[bytes.size() - 5], c.reservedByte);
        const std::unique_ptr<TRadioButtonObject> back(readBack<TRadioButtonObject>(bytes));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->fields(), f);
        EXPECT_EQ(entry(*back), bytes);
        // The copy of a clone or a snapshot keeps every field.
        const std::unique_ptr<TPanelObject> copy(back->clone(5, 6, &page));
        EXPECT_EQ(static_cast<TRadioButtonObject*>(copy.get())->fields(), f);
        EXPECT_EQ(copy->pageRect().topLeft(), back->pageRect().topLeft() + QPoint(5, 6));
        delete radio;
    }
}

TEST_F(ButtonControls, StoredCaptionLongerThanEightyIsCut)
{
    auto* box = new TCheckBoxObject(&page, 0, 0);
    auto bytes = entry(*box);
    delete box;
    // Replace the caption "Text" by 100 characters: it sits after the common record, before
    // own font (1), font (50) and bit address (4).
    const std::size_t captionAt = bytes.size() - 55 - 4 - 2;
    // The low byte of the caption's two-byte length, 4 for "Text". It confirms the offset before
    // the record is rebuilt around it: 55 bytes of later fields, 4 of text and 2 of length,
    // counted back from the end.
    ASSERT_EQ(bytes[captionAt], 4);
    std::vector<std::uint8_t> longer(bytes.begin(), bytes.begin() + captionAt);
    longer.push_back(100);
    longer.push_back(0);
    longer.insert(longer.end(), 100, 'x');
    // The 6 bytes skipped are the old length and text.
    longer.insert(longer.end(), bytes.begin() + captionAt + 6, bytes.end());
    const std::unique_ptr<TCheckBoxObject> back(readBack<TCheckBoxObject>(longer));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fields().caption, std::string(80, 'x'));
}

TEST_F(ButtonControls, InsertedObjectsHaveTheirDefaults)
{
    // Insert numbers and stored kind numbers differ by one: 320 inserts a radio button here, but
    // in a record it stands for a check box.
    const TInsertRegistry::Entry* checkbox = TInsertRegistry::instance().find(319);
    const TInsertRegistry::Entry* radio = TInsertRegistry::instance().find(320);
    ASSERT_TRUE(checkbox && radio);
    const std::unique_ptr<TPanelObject> c(checkbox->make(&page, QPoint(30, 40)));
    const std::unique_ptr<TPanelObject> r(radio->make(&page, QPoint(0, 0)));
    EXPECT_EQ(c->name(), "checkbox");
    EXPECT_EQ(c->pageRect(), QRect(30, 40, 101, 51));
    EXPECT_STREQ(c->kindName(), "Checkbox");
    EXPECT_EQ(static_cast<TCheckBoxObject*>(c.get())->fields().caption, "Text");
    EXPECT_EQ(static_cast<TCheckBoxObject*>(c.get())->fields().bitAddress, -1);
    EXPECT_EQ(r->name(), "radiobutton");
    EXPECT_EQ(r->pageRect().size(), QSize(121, 51));
    EXPECT_STREQ(r->kindName(), "Radiobutton");
    EXPECT_EQ(static_cast<TRadioButtonObject*>(r.get())->control()->text(), "radiobutton");
    EXPECT_EQ(static_cast<TRadioButtonObject*>(r.get())->fields().value, -1);
    // Child, visible, clip siblings, group, tab stop, and the plain (not automatic) button styles.
    EXPECT_EQ(c->windowAttributes().style, 0x54030002u);
    // The low digit is the button type, 2 for BS_CHECKBOX and 4 for BS_RADIOBUTTON. The automatic
    // types, 3 and 9, would change the mark on a click by themselves.
    EXPECT_EQ(r->windowAttributes().style, 0x54030004u);
}

TEST_F(ButtonControls, ChannelAndAreaQueries)
{
    struct Case {
        int area, address;
        LRESULT usesChannel, usesArea;
    };
    // Registers from 0xFC00 up still use the channel but do not count as use of the register area,
    // while outputs at that address do. System, local, constant and object areas count as used
    // without needing the channel. Address -1 means unset and answers no to both.
    const Case cases[] = {
        {PLC_AREA_REGISTER, 10, 1, 1},
        {PLC_AREA_REGISTER, 0xFBFF, 1, 1},
        {PLC_AREA_REGISTER, 0xFC00, 1, 0},
        {PLC_AREA_OUTPUT, 0xFC00, 1, 1},
        {PLC_AREA_SYSTEM, 1, 0, 1},
        {PLC_AREA_LOCAL, 1, 0, 1},
        {PLC_AREA_CONST, 1, 0, 1},
        {PLC_AREA_OBJECTS, 1, 0, 1},
        {PLC_AREA_REGISTER, -1, 0, 0},
    };
    auto* box = new TCheckBoxObject(&page, 0, 0);
    auto* radio = new TRadioButtonObject(&page, 0, 0);
    box->setChannel(3);
    radio->setChannel(3);
    for (const Case& c : cases) {
        // The check box applies these limits to its bit address as it stands, so both kinds share
        // one table.
        TCheckBoxFields cf = box->fields();
        cf.area = c.area;
        cf.bitAddress = c.address;
        box->setFields(cf);
        TRadioButtonFields rf = radio->fields();
        rf.area = c.area;
        rf.address = c.address;
        radio->setFields(rf);
        for (TPanelObject* o : {static_cast<TPanelObject*>(box), static_cast<TPanelObject*>(radio)}) {
            EXPECT_EQ(o->sendMessage(TWindowMessage::UsesChannel, 3, 0) != 0, c.usesChannel != 0) << c.area << " " << c.address;
            EXPECT_EQ(o->sendMessage(TWindowMessage::UsesChannel, 2, 0), 0);
            EXPECT_EQ(o->sendMessage(TWindowMessage::UsesAreaOnChannel, 3, c.area) != 0, c.usesArea != 0) << c.area << " " << c.address;
            // Asking about a different area must give 0, which rules out an answer that ignores
            // the last argument.
            EXPECT_EQ(o->sendMessage(TWindowMessage::UsesAreaOnChannel, 3, c.area + 1), 0);
        }
    }
}

TEST_F(ButtonControls, SetFontMessageGivesTheControlItsFont)
{
    auto* box = new TCheckBoxObject(&page, 0, 0);
    const TLogFont font = courier();
    // The LPARAM carries a pointer to the font, and the message also turns ownFont on. GetFont
    // fills the caller's structure the same way.
    box->sendMessage(TWindowMessage::SetFont, 0, reinterpret_cast<LPARAM>(&font));
    EXPECT_TRUE(box->fields().ownFont);
    EXPECT_EQ(box->fields().font, font);
    EXPECT_TRUE(box->control()->font().bold());
    TLogFont out;
    box->sendMessage(TWindowMessage::GetFont, 0, reinterpret_cast<LPARAM>(&out));
    EXPECT_EQ(out, font);
}

// Pixels of the page under the object, as the page (and vtninfo --render) draws it.
QImage renderPage(TPanelPage& page)
{
    QImage image(page.size(), QImage::Format_ARGB32);
    // Magenta shows up wherever the page paints nothing, so a gap cannot pass for the green
    // background.
    image.fill(Qt::magenta);
    page.render(&image);
    return image;
}

// Counts pixels with a gray level below 100. Pure green has level 127 in qGray(), so the page
// background stays out of the count. The bottom and right of a QRect are inclusive, hence <=.
int darkPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    return n;
}

TEST_F(ButtonControls, ControlsAreTransparentAndShowTheirMark)
{
    page.resize(400, 300);
    page.setBackground({}, true, 0x00FF00);  // green
    auto* box = new TCheckBoxObject(&page, 10, 10);
    TCheckBoxFields f = box->fields();
    f.caption = "Motor";
    box->setFields(f);
    auto* radio = new TRadioButtonObject(&page, 10, 100);
    // The controls are transparent in the designer as well.
    const QImage designer = renderPage(page);
    // The check box spans x 10 to 110 and the radio button 10 to 130, so both probed pixels lie
    // inside their object, near its right edge.
    EXPECT_EQ(designer.pixel(10 + 100, 10 + 2), qRgb(0, 255, 0));
    EXPECT_EQ(designer.pixel(10 + 118, 100 + 2), qRgb(0, 255, 0));
    delete radio;
    page.setMode(TPanelPage::TestRunMode);
    const QImage unchecked = renderPage(page);
    // The control is transparent at run time: the page's green shows inside the object.
    EXPECT_EQ(unchecked.pixel(10 + 100, 10 + 2), qRgb(0, 255, 0));
    // The caption is drawn.
    EXPECT_GT(darkPixels(unchecked, QRect(40, 10, 70, 51)), 10);

    // Set directly on the control, because no server is connected here to supply the mark.
    box->control()->setChecked(true);
    const QImage checked = renderPage(page);
    int changed = 0;
    for (int y = 10; y < 61; ++y)
        for (int x = 10; x < 40; ++x)
            changed += unchecked.pixel(x, y) != checked.pixel(x, y) ? 1 : 0;
    EXPECT_GT(changed, 5);  // the indicator at the left shows the mark
}

}  // namespace
