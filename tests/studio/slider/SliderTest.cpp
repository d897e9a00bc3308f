// Slider: its record, following a register of a real Modbus server, the writes of a drag with
// dead zone, constant and return to zero, and the dialog's checks.
#include "PeerPage.h"

#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/slider/TSliderBarWndDlg.h"
#include "studio/objects/slider/TSliderObject.h"
#include "studio/script/TScriptSymbol.h"

#include "ui_SliderBarWndDlg.h"

#include <QSlider>
#include <QTest>

#include <algorithm>
#include <cstring>

namespace {

// Checks the slider from its stored record to the writes that reach the Modbus peer. A polled
// value travels through the page's script cycle to the thumb; thumbMoving and dragEnded carry a
// thumb position back as a write. The peer logs writes as text, so tests wait for an entry or
// compare the length of the log before and after. Sliders that should be polled have to exist
// before startPolling, which registers their variables. Peer and log are shared by the suite, so
// the tests that write holding registers each use different ones.
constexpr int holding = PLC_AREA_REGISTER;

class Slider : public PeerPageTest {
protected:
    // Hides the base class function, so it has to call it to create the shared page.
    static void SetUpTestSuite()
    {
        TSliderObject::registerKind();
        PeerPageTest::SetUpTestSuite();
    }
    // The slider belongs to the shared page, which the fixture empties after each test. An empty
    // script leaves the variable at its normal width.
    TSliderObject* makeSlider(const TSliderFields& f, const std::string& script = {})
    {
        auto* slider = new TSliderObject(&shared->page, 0, 0);
        slider->setScript(script);
        slider->setFields(f);
        return slider;
    }
    // How often the peer has seen this write.
    static long seen(const std::string& write)
    {
        const auto all = shared->peer.writes();
        return std::count(all.begin(), all.end(), write);
    }
    // Moves the thumb as a drag does, with the trackbar's notification.
    static void drag(TSliderObject& slider, int position)
    {
        // Only the movement is imitated here. The drag stays open until the test calls dragEnded,
        // so moving and releasing can be checked apart.
        slider.trackbar()->setSliderPosition(position);
        slider.thumbMoving();
    }
    // A page without a server, new for each test, for records and dialogs.
    TPanelPage page{nullptr};
    TScriptedInteraction scripted;
};

TEST_F(Slider, RecordRoundTrip)
{
    TSliderFields plain;
    TSliderFields everything;
    everything.area = PLC_AREA_OBJECTS;
    everything.datablock = 200;
    everything.address = 3;
    everything.minimum = -50;
    everything.maximum = 50;
    everything.format = 1;
    everything.deadZone = 5;
    everything.updateImmediately = everything.returnToZero = true;
    TSliderFields wideBlock;
    wideBlock.area = PLC_AREA_DATABLOCK;
    // Both bytes of 0x1234 are non-zero and differ, so a lost or swapped half would show.
    wideBlock.datablock = 0x1234;
    wideBlock.is32Bit = true;
    for (const TSliderFields& f : {plain, everything, wideBlock}) {
        auto* slider = new TSliderObject(&page, 3, 4);
        slider->setFields(f);
        slider->setChannel(5);
        TPanelStream s(PeerPage::entry(*slider));
        auto* back = dynamic_cast<TSliderObject*>(TKindRegistry::instance().readEntry(s, &page));
        // Checks the cast and the stream together: a wrong kind gives null, and a record that
        // reads too far leaves the stream bad.
        ASSERT_TRUE(back && s.good());
        EXPECT_EQ(back->fields(), f);
        EXPECT_EQ(back->channel(), 5);
        EXPECT_EQ(back->pageRect(), QRect(3, 4, 257, 31));
        // The trackbar has to take its range from the record, not only the fields.
        EXPECT_EQ(back->trackbar()->minimum(), f.minimum);
        EXPECT_EQ(back->trackbar()->maximum(), f.maximum);
        EXPECT_EQ(PeerPage::entry(*back), PeerPage::entry(*slider));
    }

    // The tail: address, min, max, format, dead zone, 15 words, 32-bit and 9 + 10 bytes.
    auto* slider = new TSliderObject(&page, 0, 0);
    // Five 32-bit values, 15 words and 20 single bytes make up the tail of 100 bytes, so the first
    // reserved word is at tail + 20.
    std::vector<std::uint8_t> bytes = PeerPage::entry(*slider);
    const std::size_t tail = bytes.size() - 100;
    // The last 19 bytes leave out the one for 32-bit, which comes just before them.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 19, bytes.end()),
              std::vector<std::uint8_t>({0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    const std::uint32_t reserved = 0x80000000;
    EXPECT_EQ(std::memcmp(bytes.data() + tail + 20, &reserved, 4), 0);
    // Format and dead zone written as 0x80000000 read as 0.
    std::memcpy(bytes.data() + tail + 12, &reserved, 4);
    // Offset 16 is the dead zone, four bytes after the format.
    std::memcpy(bytes.data() + tail + 16, &reserved, 4);
    TPanelStream s(bytes);
    auto* back = dynamic_cast<TSliderObject*>(TKindRegistry::instance().readEntry(s, &page));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fields().format, 0);
    EXPECT_EQ(back->fields().deadZone, 0);
}

TEST_F(Slider, InsertCommandMakesTheDefaultSlider)
{
    const TInsertRegistry::Entry* insert = TInsertRegistry::instance().find(314);
    ASSERT_TRUE(insert);
    // The cast gives null for an object of another kind, and the check below stops the test before
    // it is used.
    auto* slider = dynamic_cast<TSliderObject*>(insert->make(&page, QPoint(8, 9)));
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->name(), "slider");
    EXPECT_EQ(slider->pageRect(), QRect(8, 9, 257, 31));
    EXPECT_EQ(slider->fields(), TSliderFields{});
    EXPECT_STREQ(slider->kindName(), "Slider");
    EXPECT_EQ(slider->windowAttributes().style, 0x50000010u);  // child, visible, no ticks
    EXPECT_EQ(slider->trackbar()->orientation(), Qt::Horizontal);
    EXPECT_EQ(slider->trackbar()->tickPosition(), QSlider::NoTicks);
}

TEST_F(Slider, FollowsTheServer)
{
    ASSERT_TRUE(shared->ready());
    TSliderFields f;
    f.area = holding;
    // 3 * 40 + 1 = 121, by the peer's starting rule.
    f.address = 40;  // holds 121
    TSliderObject* plain = makeSlider(f);
    f.address = 41;
    f.format = 1;
    f.minimum = -100;
    f.maximum = 100;
    TSliderObject* signedSlider = makeSlider(f);
    // The first two sliders exist by now and get their registers polled; the one created
    // afterwards has missed the registration.
    shared->startPolling();
    f.address = 9000;
    TSliderObject* unpolled = makeSlider(f);  // its register is never polled
    // Waits for a first poll before writing, so that the change to 0xFFFF is made to a register
    // already being followed.
    ASSERT_TRUE(shared->cycleUntil([&] { return shared->channel->validInt16(holding, 0, 41); }));
    ASSERT_TRUE(shared->channel->writeInt16(holding, 0, 41, 0xFFFF));
    ASSERT_TRUE(shared->cycleUntil([&] { return signedSlider->lastValue() == 0xFFFF; }));
    EXPECT_EQ(plain->lastValue(), PeerPage::holdingAt(40));
    EXPECT_EQ(plain->trackbar()->value(), PeerPage::holdingAt(40));
    EXPECT_TRUE(plain->trackbar()->isEnabled());
    // The slider keeps the raw 16 bits as its last value and applies the sign only for the thumb:
    // 0xFFFF shows as -1, while scripts still read 0xFFFF.
    EXPECT_EQ(signedSlider->trackbar()->value(), -1);
    EXPECT_EQ(signedSlider->scriptPropertyRead(keyword_intValue), 0xFFFF);
    EXPECT_EQ(signedSlider->scriptPropertyRead(keyword_firstScan), 0);
    // Without a value that was read, the trackbar stays disabled, so the thumb cannot be mistaken
    // for the PLC's value.
    EXPECT_FALSE(unpolled->trackbar()->isEnabled());
}

// While dragging, a position inside the dead zone is written as 0 and one outside it unchanged:
// with a zone of 50, 30 gives 0 and 60 gives 60. The release writes the thumb's position without
// the dead zone, so 30 then arrives as 30.
TEST_F(Slider, DeadZoneWhileDraggingAndTheReleaseWrite)
{
    ASSERT_TRUE(shared->ready());
    TSliderFields f;
    f.area = holding;
    f.address = 50;
    f.minimum = -100;
    f.maximum = 100;
    f.format = 1;
    f.deadZone = 50;
    f.updateImmediately = true;
    TSliderObject* slider = makeSlider(f);
    shared->startPolling();
    drag(*slider, 30);
    EXPECT_TRUE(slider->isDragging());
    // A log entry begins with the Modbus function code, 16 for writing multiple registers, and
    // ends with the register and the value.
    EXPECT_TRUE(shared->peer.waitForWrite("16 1 50 0"));
    EXPECT_EQ(slider->lastValue(), 0);
    drag(*slider, 60);
    EXPECT_TRUE(shared->peer.waitForWrite("16 1 50 60"));
    EXPECT_EQ(slider->lastValue(), 60);
    // Refreshes leave a dragged thumb alone.
    shared->cycle();
    EXPECT_EQ(slider->trackbar()->sliderPosition(), 60);
    // The thumb is moved without a notification, so the value 30 can come only from the release.
    slider->trackbar()->setSliderPosition(30);
    slider->dragEnded();
    EXPECT_FALSE(slider->isDragging());
    EXPECT_TRUE(shared->peer.waitForWrite("16 1 50 30"));
    EXPECT_EQ(scripted.beeps(), 0);

    // Without update immediately only the release writes.
    f.address = 51;
    f.updateImmediately = false;
    TSliderObject* quiet = makeSlider(f);
    // Taken before the drag, so that a write made while moving would be counted as well.
    const auto before = shared->peer.writes().size();
    drag(*quiet, 70);
    // The release has to read the thumb again: it writes 80, not the 70 of the last notification.
    quiet->trackbar()->setSliderPosition(80);
    quiet->dragEnded();
    EXPECT_TRUE(shared->peer.waitForWrite("16 1 51 80"));
    // Exactly one more entry means that the move to 70 wrote nothing.
    EXPECT_EQ(shared->peer.writes().size(), before + 1);
}

// Sends real mouse events, so the trackbar's own press, move and release have to lead to the same
// write that the other tests trigger by direct calls.
TEST_F(Slider, RealMouseDragWrites)
{
    ASSERT_TRUE(shared->ready());
    TSliderFields f;
    f.area = holding;
    f.address = 52;
    f.maximum = 100;
    TSliderObject* slider = makeSlider(f);
    slider->setPageRect(QRect(0, 0, 257, 31));
    // The page has to be large enough for the slider and be on screen, so that the trackbar has
    // its final geometry when the handle is located.
    shared->page.resize(400, 200);
    shared->page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shared->page));
    shared->startPolling();
    QSlider* bar = slider->trackbar();
    // The page's script cycle keeps the trackbar disabled until its register has been read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isEnabled(); }, 5000));
    // Register 52 starts at 157, beyond the maximum of 100, which would leave the thumb at the
    // right end. From 0 the drag has the whole way to go.
    bar->setValue(0);
    // The style is asked where it draws the handle, since its size and place differ between
    // styles. The option has to describe the trackbar as it is now, at position 0.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = 0;
    const QRect handle =
        bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar);
    QTest::mousePress(bar, Qt::LeftButton, {}, handle.center());
    // The last column lies at or beyond the end of the handle's travel, so the position becomes
    // the maximum, 100.
    QTest::mouseMove(bar, QPoint(bar->width() - 1, handle.center().y()));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() - 1, handle.center().y()));
    EXPECT_TRUE(shared->peer.waitForWrite("16 1 52 100"));
    EXPECT_FALSE(slider->isDragging());
    // The page is shared, so it is hidden again for the tests that follow.
    shared->page.hide();
}

// A constant has no register to write to: the release must leave the log as it was, and the next
// cycle brings the thumb back.
TEST_F(Slider, ConstantSnapsBack)
{
    ASSERT_TRUE(shared->ready());
    TSliderFields f;
    f.area = PLC_AREA_CONST;
    f.address = 25;
    f.maximum = 100;
    TSliderObject* slider = makeSlider(f);
    shared->cycle();
    EXPECT_EQ(slider->trackbar()->value(), 25);
    const auto before = shared->peer.writes().size();
    // One position lies above the constant 25 and one below, so the thumb has to return from both
    // sides.
    for (int position : {80, 3}) {
        drag(*slider, position);
        slider->dragEnded();
        shared->cycle();
        EXPECT_EQ(slider->trackbar()->value(), 25);
    }
    EXPECT_EQ(shared->peer.writes().size(), before);
}

// A release sends the value 0 and puts the thumb at 0 at once. The slider then ignores the
// register until its count of 2 polls has run down, and only after that follows the PLC again.
TEST_F(Slider, ReturnToZeroHoldsOffForTwoPolls)
{
    ASSERT_TRUE(shared->ready());
    TSliderFields f;
    f.area = holding;
    f.address = 60;
    f.maximum = 1000;
    f.returnToZero = true;
    TSliderObject* slider = makeSlider(f);
    shared->startPolling();
    // The slider has to show the register's starting value, 3 * 60 + 1 = 181, before the first
    // drag.
    ASSERT_TRUE(shared->cycleUntil([&] { return slider->lastValue() == PeerPage::holdingAt(60); }));
    // The second round shows that the hold-off starts afresh with each release.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        drag(*slider, 400);
        // The slider counts from its release, before its write; polls go on during the write.
        const int released = shared->channel->readRegister(PLC_AREA_SYSTEM, 0, 0xFC10);
        slider->dragEnded();
        EXPECT_EQ(scripted.beeps(), 0) << shared->channel->lastWriteError();
        EXPECT_EQ(slider->trackbar()->value(), 0);
        EXPECT_EQ(slider->holdOffCount(), 2);
        ASSERT_TRUE(shared->peer.waitForWrite("16 1 60 0", 10000))
            << shared->peer.writes().size() << " cached " << shared->channel->readRegister(holding, 0, 60)
            << " beeps " << scripted.beeps() << " calls " << scripted.calls().size();
        // The PLC moves the value at once; the thumb waits for the hold-off.
        ASSERT_TRUE(shared->channel->writeInt16(holding, 0, 60, 700 + round));
        ASSERT_TRUE(shared->cycleUntil([&] {
            // The thumb is checked in each cycle of the wait, not only at its end, so a jump
            // during the hold-off fails the test.
            if (slider->holdOffCount() > 0) {
                EXPECT_EQ(slider->trackbar()->value(), 0);
            }
            return slider->trackbar()->value() == 700 + round;
        }));
        const int now = shared->channel->readRegister(PLC_AREA_SYSTEM, 0, 0xFC10);
        // The system register is a 16-bit counter that may wrap. Taking the difference as 16 bits
        // keeps it right: from 65535 to 1 is 2.
        EXPECT_GE(std::uint16_t(now - released), 2);
    }
}

TEST_F(Slider, FailedReleaseWriteSaysWhyAndTheThumbGoesBack)
{
    ASSERT_TRUE(shared->ready());
    TSliderFields f;
    f.area = PLC_AREA_ANALOG_INPUT;  // input registers cannot be written
    f.address = 3;
    f.maximum = 100;
    TSliderObject* slider = makeSlider(f);
    shared->startPolling();
    // The trackbar is enabled once its register has been read, so the position taken next is the
    // PLC's value.
    ASSERT_TRUE(shared->cycleUntil([&] { return slider->trackbar()->isEnabled(); }));
    const int held = slider->trackbar()->value();
    // The new position has to differ from the held one, or the thumb's return could not be seen.
    drag(*slider, held == 10 ? 20 : 10);
    slider->dragEnded();
    // The write finishes after dragEnded has returned, so its message can be expected only when
    // nothing is pending.
    ASSERT_TRUE(shared->cycleUntil([&] { return !slider->isWritePending(); }));
    const auto messages = scripted.messages();
    ASSERT_EQ(messages.size(), 1u);
    // Only the start is compared; the text after it depends on the failure.
    EXPECT_TRUE(messages[0].text.startsWith("'slider' could not write Channel0.")) << messages[0].text.toStdString();
    // The thumb does not stay on the refused position.
    shared->cycle();
    EXPECT_EQ(slider->trackbar()->value(), held);
}

// The limits follow from width and sign: format 0 takes 0 to 65535, so -20 is refused, and a
// signed byte takes -128 to 127, so -150 is refused. The slider's own range would allow both
// positions.
TEST_F(Slider, AReleaseOutsideTheVariablesFormatIsRefusedAndNothingIsWritten)
{
    ASSERT_TRUE(shared->ready());
    struct Case {
        int minimum;
        int format;
        const char* script;
        int position;
        const char* takes;
    };
    // Ranges a page file can hold but the variable cannot take.
    const Case cases[] = {
        {-50, 0, "", -20, "a whole number from 0 to 65535"},
        {-200, 1, "$typeOverride=\"byte\";", -150, "a whole number from -128 to 127"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        scripted.clear();
        TSliderFields f;
        f.address = 12;
        f.minimum = c.minimum;
        f.maximum = 100;
        f.format = c.format;
        // The drag itself tries to write as well, yet drag and release together may give only one
        // message.
        f.updateImmediately = true;
        TSliderObject* slider = makeSlider(f, c.script);
        const auto before = shared->peer.writes().size();
        drag(*slider, c.position);
        slider->dragEnded();
        const auto messages = scripted.messages();
        ASSERT_EQ(messages.size(), 1u);
        // The two texts go into one arg call, so a percent sign inside the designation is not
        // taken for a place marker.
        EXPECT_EQ(messages[0].text, QStringLiteral("'slider' cannot write %1 to %2, which takes %3.")
                                        .arg(c.position)
                                        .arg(slider->variableDesignation(f.area, 0, c.script[0] ? 8 : 16, 12),
                                             QString::fromLatin1(c.takes)));
        // The value is refused before a write is started, so nothing is left to wait for.
        EXPECT_FALSE(slider->isWritePending());
        EXPECT_EQ(shared->peer.writes().size(), before);
        delete slider;
    }
}

TEST_F(Slider, DialogChecks)
{
    struct Case {
        const char* min;
        const char* max;
        bool isSigned;
        const char* script;
        const char* message;
    };
    // Limits depend on sign and width, from 0 to 65535 down to -128 to 127. A number outside them
    // names the limit it breaks, while text that is no number, or is too long for one, gets the
    // message with the whole range.
    const Case cases[] = {
        {"0", "100", false, "", nullptr},
        {"10", "5", false, "", "Max must be higher than min"},
        {"-40000", "5", true, "", "Min value must be >= -32768"},
        {"-1", "5", false, "", "Min value must be >= 0"},
        {"0", "70000", false, "", "Max value must be <= 65535"},
        {"0", "300", false, "$typeOverride=\"byte\";", "Max value must be <= 255"},
        {"-129", "0", true, "$typeOverride=\"byte\";", "Min value must be >= -128"},
        {"x", "5", false, "", "Enter a number from 0 to 65535."},
        {"0", "99999999999999999999", true, "", "Enter a number from -32768 to 32767."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.min) + " " + c.max);
        scripted.clear();
        auto* slider = new TSliderObject(&page, 0, 0);
        TSliderBarWndDlg dlg(*slider);
        dlg.ui().addressEdit->setText("7");
        dlg.ui().minEdit->setText(c.min);
        dlg.ui().maxEdit->setText(c.max);
        (c.isSigned ? dlg.ui().signedRadio : dlg.ui().unsignedRadio)->setChecked(true);
        // Typing the script has to tick the byte box right away. In this table each script that is
        // not empty asks for a byte, so its length is enough to tell.
        dlg.ui().scriptEdit->setPlainText(c.script);
        EXPECT_EQ(dlg.ui().byteBox->isChecked(), std::strlen(c.script) > 0);
        dlg.ui().nameEdit->setText("speed");
        dlg.accept();
        const bool ok = !c.message;
        EXPECT_EQ(dlg.result() == QDialog::Accepted, ok);
        const auto messages = scripted.messages();
        ASSERT_EQ(messages.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(messages[0].text, c.message);
        }
        // Nothing is stored unless every field passed.
        EXPECT_EQ(slider->fields().address, ok ? 7 : -1);
        EXPECT_EQ(slider->name() == "speed", ok);
        if (ok) {
            EXPECT_EQ(slider->trackbar()->maximum(), 100);
        }
        delete slider;
    }
}

// All other fields hold valid new values, so storing any of them before the address is checked
// would change the slider.
TEST_F(Slider, DialogBadAddressStaysOpenAndStoresNothing)
{
    auto* slider = new TSliderObject(&page, 0, 0);
    // A copy made before the dialog opens, to compare all fields at once.
    const TSliderFields before = slider->fields();
    TSliderBarWndDlg dlg(*slider);
    dlg.ui().addressEdit->setText("abc");
    dlg.ui().minEdit->setText("5");
    dlg.ui().maxEdit->setText("50");
    dlg.ui().deadZoneEdit->setText("2");
    dlg.ui().nameEdit->setText("speed");
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(scripted.messages().size(), 1u);
    EXPECT_EQ(scripted.messages()[0].text, "Enter a number from 0 to 65535.");
    EXPECT_EQ(slider->fields(), before);
    // The name is kept outside the fields, so it needs a check of its own.
    EXPECT_EQ(slider->name(), "slider");
}

}  // namespace
