/*
 * Tests the LED object itself: its stored record, the choice of colour from server bits, polling,
 * page messages, drawing and copying. The fixture's helpers create an LED on a page and turn it
 * into record bytes, and a fake server supplies bit values with a validity mark. In the colour
 * tests data flows from server.set() through scriptCycle() to state() or a rendered image. Setting
 * a bit or sending a tick is therefore followed by a cycle before the state is checked.
 */
#include "TFakeBitServer.h"

#include "studio/objects/TStudioKinds.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TObjectSnapshot.h"
#include "studio/objects/TScriptDirectives.h"
#include "studio/objects/led/TLedObject.h"
#include "studio/script/TScriptSymbol.h"
#include "studio/testrun/TTestRun.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using Fields = TLedObject::Fields;
constexpr std::uint16_t none = TLedObject::unused;

// Reads a little-endian 32-bit value; the caller must make sure that four bytes exist at the
// offset. The top byte is widened before the shift, because a byte of 128 or more shifted by 24
// does not fit a signed int.
std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// Reads the last count little-endian words, counted from the end so that the length of what
// precedes them does not matter. If the record is too short, the unsigned start wraps to a huge
// offset, the loop does not run and the result is empty, so a comparison fails without reading out
// of bounds.
std::vector<std::uint16_t> u16Tail(const std::vector<std::uint8_t>& b, std::size_t count)
{
    std::vector<std::uint16_t> out;
    for (std::size_t at = b.size() - 2 * count; at < b.size(); at += 2)
        out.push_back(std::uint16_t(b[at] | (b[at + 1] << 8)));
    return out;
}

class Led : public testing::Test {
protected:
    static void SetUpTestSuite() { TStudioKinds::registerAll(); }
    void SetUp() override
    {
        owner.resize(600, 600);
        page = new TPanelPage(&owner);
    }

    // Creates an LED on the fixture's page, on channel 0 unless the test changes it. The page is
    // handed over as its parent, so most tests do not delete the result.
    TLedObject* led(const Fields& fields)
    {
        auto* object = new TLedObject(page, 10, 10);
        object->setFields(fields);
        return object;
    }

    // The stream is checked with EXPECT because ASSERT returns without a value and cannot be used
    // in a function that returns one.
    static std::vector<std::uint8_t> recordOf(const TLedObject& object)
    {
        TPanelStream out;
        object.writeRecord(out);
        EXPECT_TRUE(out.good());
        return out.bytes();
    }

    QWidget owner;
    TPanelPage* page = nullptr;
    TFakeBitServer server;
};

TEST_F(Led, NewLedTakesThePageDefaults)
{
    // Built before the page default changes, so it shows the initial default of 12 by 12. The
    // default is taken at construction, which is why a second LED is needed for size type 2.
    TLedObject small(page, 5, 6);
    EXPECT_EQ(small.name(), "led");
    EXPECT_EQ(small.numericId(), -1);
    EXPECT_EQ(small.pageRect(), QRect(5, 6, 12, 12));
    EXPECT_EQ(small.fields(), Fields{});
    EXPECT_EQ(small.state(), TLedObject::Off);
    page->setLedDefaultSize(2);
    TLedObject large(page, 5, 6);
    EXPECT_EQ(large.fields().sizeType, 2);
    EXPECT_EQ(large.pageRect().size(), QSize(16, 16));
    // Child, visible, clipping its siblings; transparent.
    EXPECT_EQ(large.windowAttributes().style, 0x54000000u);
    EXPECT_EQ(large.windowAttributes().exStyle, 0x20u);
}

// A datablock above 255 keeps its low byte in the flags and its high byte in the kind byte.
TEST_F(Led, RecordIsWrittenAndReadByteForByte)
{
    Fields f;
    f.bits = {5, none, 7, 9, 3};
    f.invert = {false, true, false, false, true};
    f.priority = {1, 2, 3, 4};
    f.area = 1;
    // 300 is 1 * 256 + 44, so 44 is expected in the top byte of the flags and 1 as the kind byte.
    f.datablock = 300;
    f.sizeType = 2;
    f.rectangle = true;
    f.circularClip = false;
    TLedObject* object = led(f);
    object->setChannel(3);
    const auto bytes = recordOf(*object);
    const std::uint32_t flags = u32At(bytes, 0);
    EXPECT_EQ(flags, (44u << 24) | (1u << 20) | (1u << 10) | (1u << 8) | (1u << 7) | (1u << 4) | 0x3u);
    EXPECT_EQ(u32At(bytes, 4), 0x60000101u);  // channel 3, kind byte 1, locked byte present
    // red, green, yellow, blue, flash, size type, then blue, red, yellow, green priority
    EXPECT_EQ(u16Tail(bytes, 10), (std::vector<std::uint16_t>{5, none, 7, 9, 3, 2, 4, 1, 3, 2}));

    // Reading the same bytes back must restore the datablock from its two halves and the
    // priorities to their array order.
    TPanelStream in(bytes);
    TLedObject read(in, page);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(read.fields(), f);
    EXPECT_EQ(read.channel(), 3);
    EXPECT_EQ(read.fields().datablock, 300);

    // Without blue the flags say so and the word is left out.
    f.bits[TLedObject::Blue] = none;
    // Bit 0 of the flags tells the reader whether a blue word follows. Flag and word must go
    // together, or all later words would be read one place off; one word less makes the record two
    // bytes shorter.
    const auto noBlue = recordOf(*led(f));
    EXPECT_EQ(u32At(noBlue, 0) & 1u, 0u);
    EXPECT_EQ(noBlue.size(), bytes.size() - 2);
}

// An object window is never minimised or maximised, so its record never says so, whatever
// style it was read with.
TEST_F(Led, StyleIsWrittenWithoutMinimiseAndMaximise)
{
    // Adds both bits to the attributes, then writes and reads the record; the style that comes
    // back must be the plain one of a new LED.
    TLedObject* object = led({});
    TWindowRecord window = object->windowAttributes();
    window.style |= TWindowRecord::styleMinimize | TWindowRecord::styleMaximize;
    object->setWindowAttributes(window);
    TPanelStream in(recordOf(*object));
    TLedObject read(in, page);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(read.windowAttributes().style, 0x54000000u);
}

TEST_F(Led, OlderRecordsLoadWithoutBlueAndWithDefaultPriorities)
{
    Fields f;
    // Blue is left unused so that the record holds no blue word, as in the older layout.
    f.bits = {5, 6, 7, none, 3};
    f.anySize = true;
    TLedObject* object = led(f);
    object->setPageRect(QRect(0, 0, 30, 20));
    auto bytes = recordOf(*object);
    // Drop the priorities and their flag: the record of an older file.
    bytes.resize(bytes.size() - 8);
    // The flag lies in the lowest flags byte, which comes first in the little-endian record. Left
    // set, it would announce four words that are no longer there.
    bytes[0] &= ~std::uint8_t(TLedObject::flagPrioritiesPresent);
    TPanelStream in(bytes);
    TLedObject read(in, page);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(read.fields().bits[TLedObject::Blue], none);
    // Without stored priorities, blue comes first, then red, yellow and green.
    EXPECT_EQ(read.fields().priority, (std::array<std::uint16_t, 4>{2, 4, 3, 1}));
    EXPECT_EQ(read.pageRect().size(), QSize(30, 20));  // any size keeps its window

    // Without any size the window takes the size of its type.
    f.anySize = false;
    f.sizeType = 1;
    // Setting the fields is enough to resize the window: size type 1 gives 12 by 12.
    TLedObject* fixed = led(f);
    EXPECT_EQ(fixed->pageRect().size(), QSize(12, 12));
}

TEST_F(Led, PriorityDecidesAndTheLastColourStays)
{
    Fields f;
    // Rows red to blue use bits 1 to 4, so row + 1 below is the bit address.
    f.bits = {1, 2, 3, 4, none};
    f.area = 3;
    TLedObject* object = led(f);
    const struct {
        const char* name;
        std::array<bool, 4> on;  // red, green, yellow, blue
        std::array<std::uint16_t, 4> priority;
        int expected;
    } cases[] = {
        {"red and blue, blue first", {true, false, false, true}, {2, 4, 3, 1}, TLedObject::BlueState},
        {"priorities swapped", {true, false, false, true}, {1, 4, 3, 2}, TLedObject::RedState},
        {"green only", {false, true, false, false}, {2, 4, 3, 1}, TLedObject::GreenState},
        {"nothing: keeps green", {false, false, false, false}, {2, 4, 3, 1}, TLedObject::GreenState},
        {"yellow", {false, false, true, false}, {2, 4, 3, 1}, TLedObject::YellowState},
    };
    // The cases share one object and must stay in this order: "nothing" expects the green left by
    // the case before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets all four bits in each case, so that none is left on from the case before.
        for (int row = 0; row < 4; ++row)
            server.set(3, 0, row + 1, c.on[std::size_t(row)]);
        Fields g = object->fields();
        g.priority = c.priority;
        object->setFields(g);
        object->scriptCycle(0, &server, TPanelPage::TestRunMode);
        EXPECT_EQ(object->state(), c.expected);
    }
    // Invert makes a cleared bit the condition; an invalid bit takes no part.
    Fields g = object->fields();
    // Yellow is still on from the last case with priority 3. Red now has priority 1 and is on
    // while its bit is clear, so it wins.
    g.invert[TLedObject::Red] = true;
    g.priority = {1, 4, 3, 2};
    object->setFields(g);
    server.set(3, 0, 1, false);
    object->scriptCycle(0, &server, TPanelPage::TestRunMode);
    EXPECT_EQ(object->state(), TLedObject::RedState);
    // The last argument marks the value as invalid. If the bit merely counted as clear, inverted
    // red would still win; since it takes no part, blue with priority 2 beats yellow with 3.
    server.set(3, 0, 1, false, false);
    server.set(3, 0, 4, true);
    object->scriptCycle(0, &server, TPanelPage::TestRunMode);
    EXPECT_EQ(object->state(), TLedObject::BlueState);
    // No server, another channel, or the designer: no change.
    object->setState(TLedObject::GreenState);
    object->scriptCycle(0, nullptr, TPanelPage::TestRunMode);
    object->scriptCycle(1, &server, TPanelPage::TestRunMode);
    object->scriptCycle(0, &server, TPanelPage::DesignerMode);
    EXPECT_EQ(object->state(), TLedObject::GreenState);
}

// Area 9 needs no server: the bit number itself decides, with 0 off and other numbers on.
TEST_F(Led, ConstAreaRowsAreOnForAnyBitButZero)
{
    Fields f;
    f.area = 9;
    // Nothing is set on the fake server for these rows. Red on bit 0 stays off and green on bit 5
    // is on, so green is the result.
    f.bits = {0, 5, none, none, none};
    TLedObject* object = led(f);
    object->scriptCycle(0, &server, TPanelPage::TestRunMode);
    EXPECT_EQ(object->state(), TLedObject::GreenState);  // red (bit 0) is off
    // Starts false, so the check below shows that readBit() sets it even with a null server.
    bool valid = false;
    EXPECT_FALSE(object->readBit(nullptr, 0, &valid));
    EXPECT_TRUE(valid);
}

TEST_F(Led, RegistersOnlyUsedRowsWithTheRegisterOffset)
{
    Fields f;
    f.bits = {1, none, 3, none, 5};
    f.area = 5;
    TLedObject* object = led(f);
    // The LED is on channel 0, so a request for channel 1 must register nothing.
    object->registerPolling(1, &server);
    EXPECT_TRUE(server.registered.empty());
    object->registerPolling(0, &server);
    // A key holds area, datablock, bit and register offset, with -1 when the script gives no
    // offset. The unused green and blue rows are missing; the flash row is polled like a colour.
    EXPECT_EQ(server.registered,
              (std::vector<TFakeBitServer::Key>{{5, 0, 1, -1}, {5, 0, 3, -1}, {5, 0, 5, -1}}));
    // Emptied so that the next comparison sees only the keys of the second registration.
    server.registered.clear();
    object->setScript("$registerOffset=\"100\";$deviceID=\"12\";");
    object->setFields(object->fields());
    object->registerPolling(0, &server);
    // The offset travels beside the bit address and is not added to it: bit 3 stays 3, with 100
    // next to it.
    EXPECT_EQ(server.registered,
              (std::vector<TFakeBitServer::Key>{{5, 0, 1, 100}, {5, 0, 3, 100}, {5, 0, 5, 100}}));
    EXPECT_EQ(server.deviceIds.back(), 12);
    // 65535 is the largest offset accepted. One more, a number without quotes and an empty string
    // each give 0.
    const struct {
        const char* script;
        int offset;
    } offsets[] = {{"$registerOffset=\"65535\";", 65535}, {"$registerOffset=\"65536\";", 0},
                   {"$registerOffset=100;", 0},          {"$registerOffset=\"\";", 0}};
    for (const auto& o : offsets)
        EXPECT_EQ(TScriptDirectives::registerOffset(o.script), o.offset) << o.script;
}

TEST_F(Led, FlashLampTestAndDialogOverrideTheColour)
{
    Fields f;
    // Red watches bit 1 and the flash row watches bit 8.
    f.bits = {1, none, none, none, 8};
    f.area = 3;
    TLedObject* object = led(f);
    server.set(3, 0, 1, true);
    server.set(3, 0, 8, true);
    // Sends a tick as the page would: the phase in the low word of the first argument, the channel
    // in the high word (0 here) and the server in the second. Phase 1 is the dark half of the
    // flash.
    const auto tick = [&](int phase) {
        object->sendMessage(TWindowMessage::RunTimeTick, WPARAM(phase), reinterpret_cast<LPARAM>(&server));
    };
    tick(1);
    object->scriptCycle(0, &server, TPanelPage::TestRunMode);
    // Red's condition is on, but with the flash bit set the dark phase wins. The next tick with
    // phase 0 brings red back.
    EXPECT_EQ(object->state(), TLedObject::Off);
    tick(0);
    object->scriptCycle(0, &server, TPanelPage::TestRunMode);
    EXPECT_EQ(object->state(), TLedObject::RedState);
    // Another channel's tick leaves the phase alone.
    tick(1);
    // Channel 1 with phase 0. Had the LED taken it, the dark phase set just before would have
    // ended.
    object->sendMessage(TWindowMessage::RunTimeTick, WPARAM(1 << 16), reinterpret_cast<LPARAM>(&server));
    EXPECT_TRUE(object->flashPhaseOff());

    // The phase is still dark here, so the red below shows that the lamp test also overrides
    // flashing.
    object->sendMessage(TWindowMessage::LampTest, 1);
    object->scriptCycle(0, &server, TPanelPage::TestRunMode);
    EXPECT_EQ(object->state(), TLedObject::RedState);
    EXPECT_TRUE(object->lampTest());
    object->sendMessage(TWindowMessage::LampTest, 0);
    EXPECT_FALSE(object->lampTest());
    // The test's red is not a colour the lamp keeps: with no condition on, it shows its own again.
    server.set(3, 0, 1, false);
    tick(0);
    object->scriptCycle(0, &server, TPanelPage::TestRunMode);
    EXPECT_EQ(object->state(), TLedObject::RedState);  // kept from the red row, which was on
    // Gives the lamp green as its own colour. With red kept, the test's red could not be told from
    // it, and the check after the test would prove nothing.
    object->scriptPropertyWrite(keyword_intValue, TLedObject::GreenState);
    object->sendMessage(TWindowMessage::LampTest, 1);
    object->scriptCycle(0, &server, TPanelPage::TestRunMode);
    EXPECT_EQ(object->state(), TLedObject::RedState);
    object->sendMessage(TWindowMessage::LampTest, 0);
    object->scriptCycle(0, &server, TPanelPage::TestRunMode);
    // No row is on, so the cycle after the test returns to the colour held before it.
    EXPECT_EQ(object->state(), TLedObject::GreenState);
    // The lamp test reaches every LED through the page.
    page->sendMessage(TWindowMessage::LampTest, 1);
    EXPECT_TRUE(object->lampTest());

    // The lamp test sent through the page is still on here; the reset must darken the LED all the
    // same.
    object->resetDisplay();
    EXPECT_EQ(object->state(), TLedObject::Off);
    // The script's integer value is the colour state: the write returns 1 and the value reads
    // back.
    EXPECT_EQ(object->scriptPropertyWrite(keyword_intValue, 2), 1);
    EXPECT_EQ(object->scriptPropertyRead(keyword_intValue), 2);
}

TEST_F(Led, AnswersThePageQueries)
{
    Fields f;
    TLedObject* object = led(f);
    using namespace TWindowMessage;
    // An LED without a bit does not count as a user of its channel, even though it is on channel
    // 0.
    EXPECT_EQ(object->sendMessage(UsesChannel, 0), 0);  // no bit in use
    f.bits[TLedObject::Green] = 4;
    f.area = 5;
    object->setFields(f);
    object->setChannel(2);
    EXPECT_EQ(object->sendMessage(UsesChannel, 2), 1);
    EXPECT_EQ(object->sendMessage(UsesChannel, 1), 0);
    // The first argument is the channel and the second is the area; both must match.
    EXPECT_EQ(object->sendMessage(UsesAreaOnChannel, 2, 5), 1);
    EXPECT_EQ(object->sendMessage(UsesAreaOnChannel, 2, 4), 0);
    // In these areas an LED does not count as a user of its channel, although it has a bit and the
    // channel number matches.
    for (int area : {6, 7, 9, 10}) {
        f.area = area;
        object->setFields(f);
        EXPECT_EQ(object->sendMessage(UsesChannel, 2), 0) << area;
    }
    EXPECT_EQ(object->sendMessage(HasFixedSize), 1);
    // The size is returned through a pointer to a 16-bit value, so the variable must have this
    // exact width.
    std::uint16_t size = 0;
    object->sendMessage(SetLedSizeType, 2);
    object->sendMessage(GetLedSizeType, 0, reinterpret_cast<LPARAM>(&size));
    EXPECT_EQ(size, 2);
    EXPECT_EQ(object->pageRect().size(), QSize(16, 16));
    // 3 is not accepted as a size type, and the old value stays.
    object->sendMessage(SetLedSizeType, 3);
    EXPECT_EQ(object->fields().sizeType, 2);
    // Fetched again because the message changed the size type inside the object; the local copy
    // still holds the old one.
    f = object->fields();
    f.anySize = true;
    object->setFields(f);
    EXPECT_EQ(object->sendMessage(HasFixedSize), 0);
    EXPECT_TRUE(object->canResizeByHandle());
    // While any size is allowed, the message leaves the size type alone.
    object->sendMessage(SetLedSizeType, 1);
    EXPECT_EQ(object->fields().sizeType, 2);
}

TEST_F(Led, DrawsLampEllipseOrRectangle)
{
    // The image starts out white, so a pixel that is still white afterwards was not painted by the
    // LED.
    const auto picture = [](TLedObject& object) {
        object.setState(TLedObject::RedState);
        QImage image(object.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        object.render(&image);
        return image;
    };
    Fields f;
    f.anySize = true;
    TLedObject* object = led(f);
    object->setPageRect(QRect(0, 0, 20, 30));
    QImage ellipse = picture(*object);
    // (10, 15) is the middle of the 20 by 30 window and must carry the full colour.
    EXPECT_EQ(ellipse.pixelColor(10, 15), QColor(255, 0, 0));
    EXPECT_EQ(ellipse.pixelColor(0, 0), QColor(Qt::white));  // outside the ellipse

    object->setPageRect(QRect(0, 0, 16, 16));
    QImage lamp = picture(*object);
    // At 16 by 16 an LED of any size shows the lamp bitmap and no longer a flat ellipse. The pixel
    // at (5, 3) is compared as well as the one near the middle, to check that the bitmap is placed
    // correctly.
    const QImage& bitmap = TLedObject::lamp(TLedObject::RedState, true);
    EXPECT_EQ(lamp.pixelColor(8, 8), bitmap.pixelColor(8, 8));
    EXPECT_EQ(lamp.pixelColor(5, 3), bitmap.pixelColor(5, 3));
    EXPECT_EQ(lamp.pixelColor(0, 0), QColor(Qt::white));  // outside the circular outline

    f.rectangle = true;
    f.anySize = false;
    f.sizeType = 1;
    object->setFields(f);
    QImage rect = picture(*object);
    // The rectangle fills its window to the corner, with a black edge around the colour. Size type
    // 1 makes the window 12 by 12, so (6, 6) lies inside.
    EXPECT_EQ(rect.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(rect.pixelColor(6, 6), QColor(255, 0, 0));
}

TEST_F(Led, SnapshotAndCloneKeepEveryField)
{
    Fields f;
    f.bits = {1, 2, 3, 4, 5};
    // 700 is 2 * 256 + 188, so the copy's kind byte must be 2. This shows that the high byte of
    // the datablock is carried over too.
    f.datablock = 700;
    f.area = 1;
    f.priority = {4, 3, 2, 1};
    TLedObject* object = led(f);
    object->setNumericId(9);
    // Two ways of copying are checked: through a snapshot that creates the object later, and
    // directly with clone(). Both take an offset from the original's position.
    const auto snapshot = object->makeSnapshot();
    auto* copy = static_cast<TLedObject*>(snapshot->createObject(40, 0, page));
    EXPECT_EQ(copy->fields(), f);
    EXPECT_EQ(copy->kindByte(), 2);
    EXPECT_EQ(copy->pageRect(), object->pageRect().translated(40, 0));
    auto* clone = static_cast<TLedObject*>(object->clone(0, 20, page));
    EXPECT_EQ(clone->fields(), f);
    EXPECT_EQ(clone->numericId(), 9);
}

}  // namespace

namespace {

TEST_F(Led, StoppingTheTestRunDarkensAndShowsTheLamp)
{
    TLedObject* lamp = led(Fields{});
    page->setMode(TPanelPage::TestRunMode);
    // Leaves two traces of a running script, a lit state and a hidden window; stopping must undo
    // both.
    lamp->scriptPropertyWrite(keyword_intValue, 2);
    lamp->scriptPropertyWrite(keyword_show, 0);
    // Makes sure the lamp was lit, since a final value of 0 would otherwise prove nothing.
    ASSERT_EQ(lamp->scriptPropertyRead(keyword_intValue), 2);
    TTestRun::stop(*page);
    EXPECT_EQ(page->mode(), TPanelPage::DesignerMode);
    EXPECT_EQ(lamp->scriptPropertyRead(keyword_intValue), 0);
    EXPECT_FALSE(lamp->isHidden());
}

}  // namespace

namespace {

// A lost link must not leave a lamp showing the colour it had: every colour gives way to one
// look that no valid state has, in test run only.
TEST_F(Led, WithoutAValidValueEveryColourShowsTheSameNotValidLook)
{
    // Renders the LED as it stands, without setting a state first, because here the look has to
    // come from the cycle.
    const auto picture = [](TLedObject& object) {
        QImage image(object.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        object.render(&image);
        return image;
    };
    Fields lamp;
    lamp.bits = {1, 2, none, none, none};
    lamp.area = 3;
    lamp.sizeType = 2;
    Fields ellipse = lamp;
    ellipse.anySize = true;
    Fields rectangle = lamp;
    rectangle.rectangle = true;
    // Three drawing styles: the 16 by 16 lamp bitmap, the ellipse and the rectangle. Each must
    // have its own not-valid look.
    for (const Fields& f : {lamp, ellipse, rectangle}) {
        SCOPED_TRACE(f.anySize ? "ellipse" : f.rectangle ? "rectangle" : "lamp");
        TLedObject* object = led(f);
        if (f.anySize)
            object->setPageRect(QRect(0, 0, 20, 30));
        // The colour a row last gave, then the link is lost.
        const auto lostAfter = [&](int row) {
            // Lights the given row alone, takes a picture, then marks both bits invalid and takes
            // another. The pair holds the lit picture first and the lost one second.
            server.set(3, 0, 1, row == 1);
            server.set(3, 0, 2, row == 2);
            object->scriptCycle(0, &server, TPanelPage::TestRunMode);
            const QImage lit = picture(*object);
            server.set(3, 0, 1, false, false);
            server.set(3, 0, 2, false, false);
            object->scriptCycle(0, &server, TPanelPage::TestRunMode);
            EXPECT_TRUE(object->isNotValid());
            return std::pair{lit, picture(*object)};
        };
        const auto [red, redLost] = lostAfter(1);
        const auto [green, greenLost] = lostAfter(2);
        // Red and green must differ while valid; otherwise equal pictures after the loss would say
        // nothing.
        EXPECT_NE(red, green);
        EXPECT_EQ(redLost, greenLost);
        EXPECT_NE(redLost, red);
        object->setState(TLedObject::Off);
        // The comma runs the designer cycle before the picture is taken. That cycle clears the
        // not-valid mark, so this is the plain dark lamp.
        const QImage off = (object->scriptCycle(0, &server, TPanelPage::DesignerMode), picture(*object));
        EXPECT_NE(redLost, off);
        // The designer draws as before.
        EXPECT_FALSE(object->isNotValid());
        // A lamp test still lights the lamp.
        object->scriptCycle(0, &server, TPanelPage::TestRunMode);
        object->sendMessage(TWindowMessage::LampTest, 1);
        object->scriptCycle(0, &server, TPanelPage::TestRunMode);
        // Both bits are still invalid here, so the lamp test takes precedence over the not-valid
        // look.
        EXPECT_EQ(picture(*object), red);
        object->sendMessage(TWindowMessage::LampTest, 0);
        // One bit of several without a value is enough: the colour could be another.
        server.set(3, 0, 1, true);
        // Red is valid and on, yet the LED counts as not valid because green's bit has no value.
        server.set(3, 0, 2, false, false);
        object->scriptCycle(0, &server, TPanelPage::TestRunMode);
        EXPECT_TRUE(object->isNotValid());
        // Without a server nothing is read at all.
        server.set(3, 0, 2, false);
        object->scriptCycle(0, nullptr, TPanelPage::TestRunMode);
        EXPECT_TRUE(object->isNotValid());
        object->resetDisplay();
        EXPECT_FALSE(object->isNotValid());
        // Removes this style's LED from the page before the next one is created.
        delete object;
    }
}

}  // namespace
