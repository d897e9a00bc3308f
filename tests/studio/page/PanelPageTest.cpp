// The page model: defaults, the modified rules, painting, the scroller and the messages the page
// answers and relays.
#include "tests/studio/objects/TTestObject.h"

#include "studio/document/TColor.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TWindowMessage.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(PanelPageTest, NewPageDefaults)
{
    QWidget owner;
    owner.resize(800, 640);
    TPanelPage page(&owner, "panel");
    // The page leaves 31 pixels free at the top of its owner: 640 - 31 = 609 high, over the full
    // width of 800.
    EXPECT_EQ(page.geometry(), QRect(0, 31, 800, 609));
    EXPECT_EQ(page.pageWidth(), 320);
    EXPECT_EQ(page.pageHeight(), 504);
    EXPECT_TRUE(page.backgroundColorEnabled());
    EXPECT_EQ(page.backgroundColor(), 0xF0F0F0u);
    EXPECT_EQ(page.backgroundImage(), "");
    EXPECT_EQ(page.defaultFont().faceName, "Arial");
    EXPECT_EQ(page.defaultFont().height, -32);
    EXPECT_EQ(page.defaultFont().weight, 400);
    EXPECT_EQ(page.defaultFont().width, 0);
    EXPECT_EQ(page.defaultFont().italic, 0);
    EXPECT_EQ(page.defaultTextColor(), 0u);
    EXPECT_EQ(page.addressFormat(), 0);
    EXPECT_FALSE(page.documentInfo().timeStampValid);
    EXPECT_EQ(page.documentInfo().author, "");
    EXPECT_EQ(page.documentInfo().displayFlags, 0x21u);
    EXPECT_FALSE(page.properties().returnToStart);
    EXPECT_EQ(page.properties().inactivityTime, 0u);
    EXPECT_FALSE(page.isProtected());
    EXPECT_EQ(page.password(), "");
    EXPECT_EQ(page.reservedWords(), (std::array<std::uint32_t, 4>{}));
    EXPECT_EQ(page.reservedWord16(), 0xFFFF);
    EXPECT_TRUE(page.objects().empty());
    EXPECT_EQ(page.mode(), TPanelPage::DesignerMode);
    EXPECT_FALSE(page.isModified());
    EXPECT_FALSE(page.undoAvailable());
    EXPECT_FALSE(page.showVariableDesignations());
    EXPECT_TRUE(page.showBackgroundImage());
    EXPECT_FALSE(page.firstScan());
    EXPECT_FALSE(page.pulse1Hz());
    EXPECT_EQ(page.ledDefaultSize(), 1);
    EXPECT_EQ(page.title(), "panel");
    EXPECT_EQ(page.scrollPosition(), QPoint(0, 0));
    for (int channel = 0; channel < TPanelPage::channelCount; ++channel) {
        EXPECT_EQ(page.commParams(channel), TCommParams()) << channel;
        EXPECT_EQ(page.serverForChannel(channel), nullptr);
    }
}

TEST(PanelPageTest, ChannelDefaultsAreZeroExceptS7Slot)
{
    TCommParams params;
    EXPECT_EQ(params.connectionType, 0);
    EXPECT_EQ(params.ipAddress, "");
    EXPECT_EQ(params.portNumber, 0);
    EXPECT_EQ(params.macAddress, "");
    EXPECT_FALSE(params.useSpp);
    EXPECT_FALSE(params.keepConnection);
    EXPECT_EQ(params.protocol, 0);
    EXPECT_EQ(params.deviceId, 0);
    EXPECT_EQ(params.s7DefaultDatablock, 0);
    EXPECT_FALSE(params.lifeBitEnabled);
    EXPECT_EQ(params.lifeBitAddress, "");
    EXPECT_FALSE(params.use32BitRegisters);
    EXPECT_FALSE(params.wordSwap);
    EXPECT_EQ(params.pollInterval, 0);
    EXPECT_EQ(params.s7Rack, 0);
    EXPECT_EQ(params.s7Slot, 2);
    EXPECT_EQ(params.specifiedMask, 0u);

    params.ipAddress = "127.0.0.1";
    params.s7Slot = 5;
    // The mask holds one bit per explicitly given field. Only the IP address and slot bits are
    // set, so asking for the rack gives false although s7Rack has a value.
    params.specifiedMask = TCommParams::specIpAddress | TCommParams::specS7Slot;
    EXPECT_TRUE(params.isSpecified(TCommParams::specS7Slot));
    EXPECT_FALSE(params.isSpecified(TCommParams::specS7Rack));
    params.setDefaults();
    EXPECT_EQ(params, TCommParams());
}

TEST(PanelPageTest, CodeNamesInDialogOrder)
{
    // Codes without a name give an empty string, not null: EXPECT_STREQ would fail on a null
    // pointer compared with "".
    EXPECT_STREQ(TCommParams::connectionTypeName(0), "");
    EXPECT_STREQ(TCommParams::connectionTypeName(2), "TCP/IP");
    EXPECT_STREQ(TCommParams::connectionTypeName(4), "Serial port");
    EXPECT_STREQ(TCommParams::connectionTypeName(5), "");
    EXPECT_STREQ(TCommParams::protocolName(8), "Siemens S7 (ISO on TCP)");
    EXPECT_STREQ(TCommParams::protocolName(10), "Modbus RTU class 2");
    EXPECT_STREQ(TCommParams::protocolName(-1), "");
    // Runs over all protocol codes, so a new protocol has to be added to the list below if it is
    // Modbus. Code 8 between them is S7 and stays out.
    for (int code = 0; code < TCommParams::protocolCount; ++code)
        EXPECT_EQ(TCommParams::isModbusProtocol(code),
                  code == 4 || code == 6 || code == 7 || code == 9 || code == 10)
            << code;
}

// One change per row, applied to a new page, with whether it must mark the document as modified.
// Address format, background and properties mark only when the value differs; page size and view
// options do not mark at all.
TEST(PanelPageTest, ModifiedRules)
{
    struct Case {
        const char* change;
        std::function<void(TPanelPage&)> apply;
        bool modifies;
    };
    // Rows called "same" pass the defaults of a new page, such as true with 0xF0F0F0.
    // setProtection takes over a state that was read and so leaves the mark alone, while protect
    // is an edit.
    const Case cases[] = {
        {"page size", [](TPanelPage& p) { p.setPageSize(640, 480); }, false},
        {"same address format", [](TPanelPage& p) { p.setAddressFormat(0); }, false},
        {"out-of-range address format", [](TPanelPage& p) { p.setAddressFormat(5); }, false},
        {"other address format", [](TPanelPage& p) { p.setAddressFormat(2); }, true},
        {"same background", [](TPanelPage& p) { p.setBackground("", true, 0xF0F0F0); }, false},
        {"background colour", [](TPanelPage& p) { p.setBackground("", true, 0x123456); }, true},
        {"background image", [](TPanelPage& p) { p.setBackground("a.png", true, 0xF0F0F0); }, true},
        {"same properties", [](TPanelPage& p) { p.setProperties({}); }, false},
        {"properties", [](TPanelPage& p) { p.setProperties({true, 60}); }, true},
        {"protect", [](TPanelPage& p) { p.protect("x"); }, true},
        {"protection as read", [](TPanelPage& p) { p.setProtection(true, "x"); }, false},
        {"text colour", [](TPanelPage& p) { p.setDefaultTextColor(0xFF); }, true},
        {"view options", [](TPanelPage& p) {
             p.setShowBackgroundImage(false);
             p.setShowVariableDesignations(true);
             p.setMode(TPanelPage::TestRunMode);
         }, false},
    };
    for (const Case& c : cases) {
        TPanelPage page(nullptr);
        c.apply(page);
        EXPECT_EQ(page.isModified(), c.modifies) << c.change;
    }
}

TEST(PanelPageTest, ProtectionAndItsRemoval)
{
    TPanelPage page(nullptr);
    auto* object = new TTestObject(&page, "o", 0, 0, 5, 5);
    object->sendMessage(TWindowMessage::Select);
    page.protect("secret");
    EXPECT_TRUE(page.isProtected());
    EXPECT_EQ(page.password(), "secret");
    EXPECT_FALSE(object->isSelected());
    // Protecting again changes nothing.
    page.setModified(false);
    // The mark is cleared above so that both effects of a second protect would show: a new
    // password and a modified page.
    page.protect("other");
    EXPECT_EQ(page.password(), "secret");
    EXPECT_FALSE(page.isModified());
    // View options stay as they are while protected.
    page.setShowBackgroundImage(false);
    // The call has no effect while the page is protected: the option still reads true.
    EXPECT_TRUE(page.showBackgroundImage());
    page.removeProtection();
    EXPECT_FALSE(page.isProtected());
    EXPECT_EQ(page.password(), "");
    EXPECT_TRUE(page.isModified());
}

// Paints the page with its children into an image and reads one pixel. The point is in widget
// coordinates, which equal page coordinates as long as nothing is scrolled.
QColor pixel(TPanelPage& page, int x, int y)
{
    return page.grab().toImage().pixelColor(x, y);
}

TEST(PanelPageTest, PaintsPageAreaAndGreyAround)
{
    QWidget owner;
    owner.resize(500, 600);
    TPanelPage page(&owner);
    page.setPageSize(200, 100);
    owner.show();
    // The points test the exact edge: with 200 by 100 the last page pixel is (199, 99), and x =
    // 200 or y = 100 is already outside.
    EXPECT_EQ(pixel(page, 0, 0), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(pixel(page, 199, 99), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(pixel(page, 200, 50), QColor(0xC0, 0xC0, 0xC0));  // beside
    EXPECT_EQ(pixel(page, 50, 100), QColor(0xC0, 0xC0, 0xC0));  // below

    page.setBackground("", true, 0x0000FF);  // red in the stored layout
    EXPECT_EQ(pixel(page, 10, 10), QColor(255, 0, 0));
    page.setBackground("", false, 0x0000FF);
    // With the colour disabled its value is ignored and the area turns to a fixed light grey,
    // which differs from the grey outside the page.
    EXPECT_EQ(pixel(page, 10, 10), QColor(0xE0, 0xE0, 0xE0));
}

// Counts how often each paint hook runs while the conditions change step by step. The order
// matters: the view option has to be switched off before protect, since a protected page ignores
// it.
TEST(PanelPageTest, PaintHooksRunByModeProtectionAndViewOption)
{
    QWidget owner;
    owner.resize(400, 400);
    TPanelPage page(&owner);
    owner.show();
    int image = 0, grid = 0, handles = 0;
    page.setBackgroundImagePainter([&](QPainter&, const QRect&) { ++image; });
    page.setGridPainter([&](QPainter&, const QRect& area) {
        ++grid;
        EXPECT_EQ(area, QRect(0, 0, 320, 504));
    });
    page.setHandlesPainter([&](QPainter&, const QRect&) { ++handles; });
    auto paint = [&] {
        // Counters restart with every paint, and grab paints at once without waiting for the event
        // loop.
        image = grid = handles = 0;
        page.grab();
    };
    paint();
    EXPECT_EQ(image, 0);  // no image named
    EXPECT_EQ(grid, 1);
    EXPECT_EQ(handles, 1);
    page.setBackground("back.png", true, 0xF0F0F0);
    paint();
    EXPECT_EQ(image, 1);
    page.setShowBackgroundImage(false);
    paint();
    EXPECT_EQ(image, 0);
    // Protection removes the grid but keeps the handles; test run mode then removes both.
    page.protect("");
    paint();
    EXPECT_EQ(grid, 0);
    EXPECT_EQ(handles, 1);
    page.setMode(TPanelPage::TestRunMode);
    paint();
    EXPECT_EQ(grid + handles, 0);
}

// One scroller step is 10 pixels. Scrolling shifts the child widgets, while the position on the
// page stays what it was.
TEST(PanelPageTest, ScrollerMovesPageAreaAndObjects)
{
    QWidget owner;
    owner.resize(300, 331);
    TPanelPage page(&owner);
    owner.show();
    auto* object = new TTestObject(&page, "o", 100, 100, 10, 10);
    page.setPageSize(1000, 800);
    // The width of the vertical bar depends on the style, so it is measured. With a bar of 15 the
    // client width is 285 and the range (1000 - 285) / 10 = 71, rounded down.
    int barWidth = 0;
    for (QScrollBar* bar : page.findChildren<QScrollBar*>())
        if (bar->orientation() == Qt::Vertical)
            barWidth = bar->width();
    const int clientWidth = page.width() - barWidth;
    EXPECT_EQ(page.scrollRange().x(), (1000 - clientWidth) / 10);
    // 5 and 3 steps are 50 and 30 pixels: the object at (100, 100) moves to (50, 70). pageRect
    // still gives the place on the page, but positionText shows the shifted position.
    page.scrollTo(5, 3);
    EXPECT_EQ(page.scrollPosition(), QPoint(5, 3));
    EXPECT_EQ(page.pageOrigin(), QPoint(-50, -30));
    EXPECT_EQ(object->pos(), QPoint(50, 70));
    EXPECT_EQ(object->pageRect().topLeft(), QPoint(100, 100));
    EXPECT_EQ(object->positionText(), "(50,70)");
    // Beyond the range the scroller stops at its end.
    page.scrollTo(-4, 100000);
    // Each direction is limited on its own: -4 becomes 0 and 100000 the end of the range.
    EXPECT_EQ(page.scrollPosition(), QPoint(0, page.scrollRange().y()));
    // A page smaller than the window has nothing to scroll.
    page.setPageSize(100, 100);
    EXPECT_EQ(page.scrollRange(), QPoint(0, 0));
    EXPECT_EQ(page.scrollPosition(), QPoint(0, 0));
    // Losing the scroll range also undoes the shift, otherwise the object would stay displaced
    // with no bar to bring it back.
    EXPECT_EQ(object->pos(), QPoint(100, 100));
}

TEST(PanelPageTest, ClicksOnThePageReportPagePoints)
{
    QWidget owner;
    owner.resize(300, 331);
    TPanelPage page(&owner);
    owner.show();
    page.setPageSize(1000, 1000);
    // 3 and 2 steps shift the page by 30 and 20 pixels, so the click at (100, 50) must be reported
    // as (130, 70).
    page.scrollTo(3, 2);
    std::vector<std::pair<WPARAM, QPoint>> downs, ups;
    QObject::connect(&page, &TPanelPage::pageButtonDown,
                     [&](WPARAM keys, QPoint p) { downs.emplace_back(keys, p); });
    QObject::connect(&page, &TPanelPage::pageButtonUp,
                     [&](WPARAM keys, QPoint p) { ups.emplace_back(keys, p); });
    QTest::mouseClick(&page, Qt::LeftButton, Qt::ControlModifier, QPoint(100, 50));
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].first, TWindowMessage::KeyLeftButton | TWindowMessage::KeyControl);
    EXPECT_EQ(downs[0].second, QPoint(130, 70));
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].second, QPoint(130, 70));
}

TEST(PanelPageTest, AnswersModeAndRelaysNoticesToEveryObject)
{
    TPanelPage page(nullptr);
    auto* a = new TTestObject(&page, "a", 0, 0, 5, 5);
    auto* b = new TTestObject(&page, "b", 0, 0, 5, 5);
    EXPECT_EQ(page.sendMessage(TWindowMessage::PageModeQuery), 1);
    page.setMode(TPanelPage::TestRunMode);
    EXPECT_EQ(page.sendMessage(TWindowMessage::PageModeQuery), 2);

    a->postMessage(TWindowMessage::Lock);  // unrelated traffic
    page.postMessage(TWindowMessage::LampTest, 1);
    QApplication::processEvents();
    for (TTestObject* o : {a, b}) {
        // Searched rather than compared as a whole, because the log may also hold other messages,
        // such as the Lock posted to a.
        const auto it = std::find(o->received.begin(), o->received.end(),
                                  std::make_pair(TWindowMessage::LampTest, WPARAM(1)));
        EXPECT_NE(it, o->received.end()) << o->name();
    }
}

TEST(PanelPageTest, SystemControlColorsFollowModeAndBackground)
{
    QWidget owner;
    owner.resize(400, 400);
    TPanelPage page(&owner);
    page.setBackground("", true, 0x00336699);
    owner.show();
    auto* object = new TTestObject(&page, "o", 0, 0, 80, 30);
    // Both are children on the stack: declared after the page, they are destroyed first and detach
    // from the object, so no parent deletes them.
    QWidget checkBox(object), slider(object);
    int modeChanges = 0;
    QObject::connect(&page, &TPanelPage::modeChanged, [&](int mode) {
        ++modeChanges;
        EXPECT_EQ(mode, TPanelPage::TestRunMode);
    });

    page.applyControlColors(&slider, TPanelPage::ControlClass::Trackbar);
    page.applyControlColors(&checkBox, TPanelPage::ControlClass::Button);
    EXPECT_TRUE(slider.autoFillBackground());  // system colours in the designer
    EXPECT_TRUE(checkBox.autoFillBackground());
    // The word 0x00336699 has red lowest: red 99, green 66, blue 33. In the designer this colour
    // must not show.
    EXPECT_NE(slider.palette().color(QPalette::Window), QColor(0x99, 0x66, 0x33));

    page.setMode(TPanelPage::TestRunMode);
    EXPECT_EQ(modeChanges, 1);
    page.applyControlColors(&slider, TPanelPage::ControlClass::Trackbar);
    page.applyControlColors(&checkBox, TPanelPage::ControlClass::Button);
    EXPECT_TRUE(slider.autoFillBackground());
    EXPECT_EQ(slider.palette().color(QPalette::Window), QColor(0x99, 0x66, 0x33));
    EXPECT_FALSE(checkBox.autoFillBackground());  // the page shows through

    page.setBackground("", false, 0x00336699);
    // Without an enabled page colour the trackbar keeps its filled background but not the page
    // colour, even in test run mode.
    page.applyControlColors(&slider, TPanelPage::ControlClass::Trackbar);
    EXPECT_TRUE(slider.autoFillBackground());
    EXPECT_NE(slider.palette().color(QPalette::Window), QColor(0x99, 0x66, 0x33));
}

TEST(PanelPageTest, ObjectListLookupsAndStacking)
{
    TPanelPage page(nullptr);
    auto* a = new TTestObject(&page, "a", 0, 0, 5, 5);
    auto* b = new TTestObject(&page, "b", 0, 0, 5, 5);
    auto* c = new TTestObject(&page, "c", 0, 0, 5, 5);
    b->setNumericId(4);
    EXPECT_EQ(page.findObjectByName("b"), b);
    EXPECT_EQ(page.findObjectByName("B"), nullptr);
    EXPECT_EQ(page.findObjectById(4), b);
    // -1 finds nothing although a and c were never given an ID.
    EXPECT_EQ(page.findObjectById(-1), nullptr);
    page.appendObject(a);  // already listed
    // A second append must neither duplicate the entry nor move it to the end.
    EXPECT_EQ(page.objects(), (std::vector<TPanelObject*>{a, b, c}));

    // Topmost first, so the newest object leads; this is the reverse of the list order until
    // something is raised.
    EXPECT_EQ(page.stackingOrder(), (std::vector<TPanelObject*>{c, b, a}));
    // Raising changes only the stacking. The list order must hold, because name lookups prefer the
    // first in it.
    a->raise();
    EXPECT_EQ(page.stackingOrder(), (std::vector<TPanelObject*>{a, c, b}));
    EXPECT_EQ(page.objects(), (std::vector<TPanelObject*>{a, b, c}));  // list order unchanged

    page.lockAll();
    EXPECT_TRUE(a->isLocked() && b->isLocked() && c->isLocked());
    page.unlockAll();
    EXPECT_FALSE(page.hasLockedObjects());
}

// Names are looked up through an index: renames, duplicates and deletions must show at once.
TEST(PanelPageTest, NameLookupFollowsRenamesAndDeletions)
{
    TPanelPage page(nullptr);
    auto* a = new TTestObject(&page, "a", 0, 0, 5, 5);
    auto* b = new TTestObject(&page, "b", 0, 0, 5, 5);
    EXPECT_EQ(page.findObjectByName("b"), b);
    b->setName("x");
    EXPECT_EQ(page.findObjectByName("b"), nullptr);
    EXPECT_EQ(page.findObjectByName("x"), b);
    a->setName("x");
    EXPECT_EQ(page.findObjectByName("x"), a) << "the first in list order";
    // The name x must survive its first holder: b still carries it, so dropping the index entry
    // along with a would lose b.
    delete a;
    EXPECT_EQ(page.findObjectByName("x"), b);
    // a dangles here, so the page may compare the address but not dereference it.
    EXPECT_FALSE(page.holdsObject(a));
    EXPECT_TRUE(page.holdsObject(b));
    // Created after several lookups, so an index filled once would miss it.
    auto* late = new TTestObject(&page, "late", 0, 0, 5, 5);
    EXPECT_EQ(page.findObjectByName("late"), late);
}

}  // namespace
