// Input field: its record, designations and rendering, the change-value dialog's lines and
// typed values written to a real Modbus server, and the properties dialog.
#include "PeerPage.h"

#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/input/TEditWndDlg.h"
#include "studio/objects/input/TInputField.h"
#include "studio/objects/TNumberFormattingDlg.h"
#include "studio/objects/TValueFormat.h"
#include "studio/objects/input/TInputValueDlg.h"
#include "studio/script/TScriptSymbol.h"

#include "ui_EditWndDlg.h"
#include "ui_numberFormattingDlg.h"
#include "ui_inputValueDlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace {

// Drives an input field through its page-file entry, its drawing, its dialogs and its traffic with
// a Modbus server. Tests that need the server put fields on the shared peer's page with makeInput
// and start polling; most others use the fixture's own page, which is given no server. Modal
// dialogs are operated from a zero timer set beforehand, because the call that opens one returns
// when it closes. Messages to the user are read back from the scripted interaction, and writes
// from the peer's log.
constexpr int holding = PLC_AREA_REGISTER;

TLogFont arial(int height)
{
    TLogFont f;
    f.faceName = "Arial";
    // Negative as in a Windows LOGFONT, where that sign means the character height and not the
    // cell height: arial(13) stores -13.
    f.height = -height;
    f.weight = 400;
    return f;
}

class InputField : public PeerPageTest {
protected:
    // This static function hides the one in the base class, so the shared setup has to be called
    // by name. The input kind is registered before that.
    static void SetUpTestSuite()
    {
        TInputField::registerKind();
        PeerPageTest::SetUpTestSuite();
    }
    // The field goes on the page that shared->cycle() runs, which is how it gets server values.
    // Tests that loop over many cases delete it again.
    TInputField* makeInput(const TInputFields& f)
    {
        auto* input = new TInputField(&shared->page, 0, 0);
        input->setFields(f);
        return input;
    }
    static TInputFields at(int reg, std::uint16_t format = 0, bool wide = false)
    {
        TInputFields f;
        f.area = holding;
        f.reg = std::uint16_t(reg);
        f.format = format;
        f.doubleRegister = wide;
        return f;
    }
    // Reads one entry into the fixture's page. The cast gives null if the entry yields another
    // kind; a stream left in a bad state is recorded as a failure but does not stop the test.
    TInputField* reread(const std::vector<std::uint8_t>& bytes)
    {
        TPanelStream s(bytes);
        auto* input = dynamic_cast<TInputField*>(TKindRegistry::instance().readEntry(s, &page));
        EXPECT_TRUE(s.good());
        return input;
    }
    TPanelPage page{nullptr};
    TScriptedInteraction scripted;
};

TEST_F(InputField, RecordRoundTrip)
{
    TInputFields plain;
    // A field missing from the record would come back as its default, so a set with other values
    // is needed beside the plain one.
    TInputFields everything;
    everything.reg = 40001;
    everything.format = 6;
    everything.doubleRegister = true;
    everything.area = PLC_AREA_DATABLOCK;
    everything.datablock = 300;
    everything.effect3D = everything.fit = false;
    everything.password = true;
    everything.showDesignation = everything.showType = false;
    everything.showComment = true;
    everything.font = arial(13);
    everything.textColour = 0x123456;
    everything.reservedA = 7;
    everything.reservedB = 8;
    everything.number = {TNumberFormat::fixed, 5, 3, 3};
    for (const TInputFields& f : {plain, everything}) {
        for (const bool withPhys : {true, false}) {
            auto* input = new TInputField(&page, 1, 2);
            input->setFields(f);
            if (withPhys) {
                input->phys()->minimum = -10;
                input->phys()->unit = "bar";
            } else {
                // A new field has its own PHYS data, as the other branch shows. Once cleared, it
                // must come back as null and not as a default object.
                input->setPhys(nullptr);
            }
            TInputField* back = reread(PeerPage::entry(*input));
            ASSERT_TRUE(back);
            EXPECT_EQ(back->fields(), f);
            ASSERT_EQ(back->phys() != nullptr, withPhys);
            if (withPhys) {
                EXPECT_EQ(back->phys()->minimum, -10);
                EXPECT_EQ(back->phys()->unit, "bar");
            }
            // Loading adds right alignment to the style; from then on the record stays.
            EXPECT_EQ(PeerPage::entry(*reread(PeerPage::entry(*back))), PeerPage::entry(*back));
        }
    }
}

TEST_F(InputField, DatablockAboveByteAndOptionalTail)
{
    TInputFields f;
    f.area = PLC_AREA_DATABLOCK;
    f.datablock = 300;
    f.doubleRegister = true;
    f.number = {1, 2, 3, 2};
    auto* input = new TInputField(&page, 0, 0);
    input->setFields(f);
    std::vector<std::uint8_t> bytes = PeerPage::entry(*input);
    std::uint32_t flags = 0, common = 0;
    // An entry starts with a two-byte tag, so the record's flags begin at byte 2 and the next
    // 32-bit word at byte 6.
    std::memcpy(&flags, bytes.data() + 2, 4);
    std::memcpy(&common, bytes.data() + 6, 4);
    // The data block number is split over two words: 300 is 1 * 256 + 44, so the top byte of the
    // flags holds 44 and bits 8 to 15 of the second word hold 1. Reading has to join both parts to
    // get 300 back.
    EXPECT_EQ(flags >> 24, 44u);
    EXPECT_EQ(flags & 0xFF, 0x80u | 0x40u | 0x10u | 0x01u);  // no comment shown
    EXPECT_EQ((common >> 8) & 0xFF, 1u);
    EXPECT_EQ(reread(bytes)->fields().datablock, 300);

    // Without flag bits 0 and 6 the double register byte and the number format are absent.
    bytes.resize(bytes.size() - 65);
    // The 65 bytes just cut are one for the double register and 64 for the number format. Their
    // flag bits must go with them, or the reader would look for data that is no longer there.
    flags &= ~(TInputField::flagDoubleFollows | TInputField::flagNumberFollows);
    std::memcpy(bytes.data() + 2, &flags, 4);
    TInputField* old = reread(bytes);
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->fields().doubleRegister);
    // With no stored format the reader falls back to a fixed one, not to the {1, 2, 3, 2} set
    // above.
    EXPECT_EQ(old->fields().number, TNumberFormat::forMissingRecord());
    EXPECT_EQ(old->fields().number.hexFlags, TNumberFormat::hexPrefix);
}

TEST_F(InputField, InsertCommandGivesThePageFontAndFits)
{
    // Set before the insert command runs, because the new field takes its font from the page at
    // that moment.
    page.setDefaultFont(arial(16));
    const TInsertRegistry::Entry* insert = TInsertRegistry::instance().find(312);
    ASSERT_TRUE(insert);
    auto* input = dynamic_cast<TInputField*>(insert->make(&page, QPoint(20, 30)));
    ASSERT_TRUE(input);
    EXPECT_EQ(input->name(), "input");
    EXPECT_STREQ(input->kindName(), "Input");
    EXPECT_EQ(input->fields().font, arial(16));
    const QFontMetrics metrics(input->box()->font());
    // The box is the sample text plus a fifth, in whole pixels: a sample 43 wide and 16 high gives
    // 51 by 19, as the division drops the rest.
    EXPECT_EQ(input->pageRect(), QRect(20, 30, metrics.horizontalAdvance(" 00000") * 12 / 10,
                                       metrics.height() * 12 / 10));
    EXPECT_EQ(input->windowAttributes().style, 0x54820000u);  // child, visible, clip, border, group
    EXPECT_EQ(input->windowAttributes().exStyle, 0x200u);     // client edge
    // A loaded one loses the tab stop and gains right alignment.
    TWindowRecord window = input->windowAttributes();
    // Sets the tab stop so that reading has something to remove. In the result 0x54820002 that bit
    // is gone, and the 2 is the Windows edit style for right alignment.
    window.style |= TInputField::styleTabStop;
    input->setWindowAttributes(window);
    EXPECT_EQ(reread(PeerPage::entry(*input))->windowAttributes().style, 0x54820002u);
    EXPECT_FALSE(input->canResizeByHandle());
    // The message and the method must agree: no resizing by handle means a fixed size.
    EXPECT_EQ(input->sendMessage(TWindowMessage::HasFixedSize), 1);
    // Wider formats fit wider samples.
    TInputFields f = input->fields();
    f.format = 7;
    f.doubleRegister = true;
    input->setFields(f);
    input->fitToSample();
    EXPECT_EQ(input->pageRect().width(), metrics.horizontalAdvance(" 0xFFFFFFFF") * 12 / 10);
    // A format the dialog does not offer has no sample: the size stays.
    const QRect fitted = input->pageRect();
    f.format = 13;
    input->setFields(f);
    input->fitToSample();
    EXPECT_EQ(input->pageRect(), fitted);
}

TEST_F(InputField, ColourNoticeStoresWhereTheCallerAsks)
{
    auto* input = new TInputField(&page, 0, 0);
    input->sendMessage(TWindowMessage::SetTextColor, 0x00123456);
    std::uint32_t colour = 0;
    // The colour comes back twice, as the result and through the pointer in the last argument.
    // That pointer may be null, in which case the result alone carries it.
    EXPECT_EQ(input->sendMessage(TWindowMessage::GetTextColor, 0, reinterpret_cast<LPARAM>(&colour)), 0x00123456);
    EXPECT_EQ(colour, 0x00123456u);
    EXPECT_EQ(input->sendMessage(TWindowMessage::GetTextColor), 0x00123456);  // no place given
}

TEST_F(InputField, DesignationsAndOfflineRendering)
{
    struct Case {
        int reg;
        bool wide;
        const char* shown;
    };
    page.setShowVariableDesignations(true);
    // A single register is shown with an R up to 9999 here, while 40001 stands bare. The double
    // register puts a D in front and brackets around the whole.
    for (const Case& c : {Case{100, false, "R100"}, Case{9999, false, "R9999"}, Case{40001, false, "40001"},
                          Case{100, true, "[DR100]"}}) {
        auto* input = new TInputField(&page, 0, 0);
        input->setFields(at(c.reg, 0, c.wide));
        // No channel is passed: in designer mode the cycle must produce a text without a server.
        input->scriptCycle(0, nullptr, TPanelPage::DesignerMode);
        EXPECT_EQ(input->text(), c.shown);
        EXPECT_EQ(input->box()->text(), c.shown);
        // Another channel's cycle leaves it alone.
        input->scriptCycle(1, nullptr, TPanelPage::DesignerMode);
        EXPECT_EQ(input->text(), c.shown);
        page.setShowVariableDesignations(false);
        input->scriptCycle(0, nullptr, TPanelPage::DesignerMode);
        // The same offline cycle falls back to the value, which is 0 without a server, as soon as
        // designations are off.
        EXPECT_EQ(input->text(), "0");
        page.setShowVariableDesignations(true);
        delete input;
    }
    // A protected page shows values.
    page.setProtection(true, "x");
    auto* input = new TInputField(&page, 0, 0);
    input->setFields(at(100, 7));
    input->scriptCycle(0, nullptr, TPanelPage::DesignerMode);
    // Designations are still switched on, so it is the protection that keeps the register name
    // away. Which value text appears instead is left open.
    EXPECT_NE(input->text(), "R100");
}

TEST_F(InputField, ShowsServerValues)
{
    ASSERT_TRUE(shared->ready());
    TInputField* plain = makeInput(at(70));
    TInputField* signed16 = makeInput(at(71, 1));
    TInputField* signed32 = makeInput(at(72, 1, true));
    TInputField* hex = makeInput(at(74, 7));
    TInputFields secret = at(75);
    secret.password = true;
    TInputField* password = makeInput(secret);
    shared->startPolling();
    // Runs cycles until both signed registers hold polled values, and only then overwrites them.
    ASSERT_TRUE(shared->cycleUntil([&] {
        return shared->channel->validInt16(holding, 0, 71) && shared->channel->validInt32(holding, 0, 72);
    }));
    ASSERT_TRUE(shared->channel->writeInt16(holding, 0, 71, 0xFFFF));
    // 100000 is 1 * 65536 + 34464, so the right text appears only if both registers are joined. In
    // the 16-bit case 0xFFFF must read as -1 and not as 65535.
    ASSERT_TRUE(shared->channel->writeInt32(holding, 0, 72, 100000));
    ASSERT_TRUE(shared->cycleUntil([&] { return signed16->text() == "-1" && signed32->text() == "100000"; }));
    EXPECT_EQ(plain->text(), QString::number(PeerPage::holdingAt(70)));
    EXPECT_EQ(signed16->scriptPropertyRead(keyword_intValue), -1);
    EXPECT_EQ(signed32->scriptPropertyRead(keyword_intValue), 100000);
    EXPECT_EQ(plain->scriptPropertyRead(keyword_intValue), PeerPage::holdingAt(70));
    EXPECT_EQ(hex->text(), QString::asprintf("0x%X", PeerPage::holdingAt(74)));  // prefix, no zeros
    EXPECT_EQ(password->text(), "****");
    // The text offered for editing is masked too, so opening the dialog does not reveal what the
    // display hides.
    EXPECT_EQ(password->entryText(), "****");

    // A register the server does not poll is not shown as a value; a constant needs no poll.
    TInputField* unpolled = makeInput(at(9000));
    // For a constant the register number is itself the value, hence the text 33 below.
    TInputFields constant = at(33);
    constant.area = PLC_AREA_CONST;
    TInputField* fixed = makeInput(constant);
    shared->cycle();
    EXPECT_EQ(unpolled->text(), "**");
    EXPECT_EQ(fixed->text(), "33");
}

TEST_F(InputField, ShowsStarsOnceThePeerIsGone)
{
    // Starts a server of its own because this test ends it; stopping the shared one would take it
    // from the other tests.
    auto peer = std::make_unique<ModbusPeerProcess>(ModbusPeerProcess::libmodbusServer());
    ASSERT_NE(peer->port(), 0);
    PlcServerChannel::Options options;
    options.protocol = PLC_PROTOCOL_MODBUS_TCP_CLASS1;
    options.port = peer->port();
    PlcServerChannel channel(options);
    ASSERT_TRUE(channel.ready());
    TPanelPage running{nullptr, "", TPanelPage::TestRunMode};
    running.setServerForChannel(0, channel.operator->());
    auto* input = new TInputField(&running, 0, 0);
    input->setFields(at(3));
    // This page is not the shared one, so the steps are done by hand: give the page its server,
    // register the field's data, start polling, then run cycles.
    input->registerPolling(0, channel.operator->());
    channel->pollStart();
    // Each try runs one cycle itself, since nothing else refreshes the text here. The wait gives
    // up after 8 seconds.
    const auto cycleUntil = [&](const QString& text) {
        return PlcServerChannel::waitUntil([&] {
            input->scriptCycle(0, channel.operator->(), TPanelPage::TestRunMode);
            return input->text() == text;
        }, 8000);
    };
    EXPECT_TRUE(cycleUntil(QString::number(PeerPage::holdingAt(3))));
    peer.reset();
    EXPECT_TRUE(cycleUntil("**")) << input->text().toStdString();
    running.setServerForChannel(0, nullptr);
}

TEST_F(InputField, TypedValuesReachThePlcOrAreRefusedNamingTheRange)
{
    ASSERT_TRUE(shared->ready());
    struct Case {
        TInputFields fields;
        const char* typed;
        const char* seen;         // what the peer sees, or "phys"
        const char* refusedWith;  // nullptr: accepted
    };
    // Fixed-point formats store the value times a power of ten. With two decimals 1.25 is sent as
    // 125, and the unsigned 16-bit limit 65535 becomes 655.35, so 655.36 is refused.
    TInputFields fixed16 = at(84, 11);
    fixed16.number.precision = 2;
    // One decimal in 32 signed bits: the limits are -2147483648 / 10 and 2147483647 / 10. The
    // entry -2.55 is sent as -25, which is the high word 65535 and the low word 65536 - 25 =
    // 65511.
    TInputFields fixed32 = at(85, 12, true);
    fixed32.number.precision = 1;
    TInputFields badPrecision = at(86, 11);
    badPrecision.number.precision = 7;
    TInputFields phys = at(87, 2);
    shared->startPolling();
    // The expected lines start with Modbus function 16, write multiple registers, and end with the
    // address and the register values, high word first. 70000 is 1 * 65536 + 4464, and 1.5 as a
    // 32-bit float is 0x3FC00000, giving 16320 and 0. The float format on a single register takes
    // a plain whole number. Digits too long for 32 bits count as out of range, not as invalid
    // text.
    const Case cases[] = {
        {at(80), "$FF", "16 1 80 255", nullptr},
        {at(80), "  +12", "16 1 80 12", nullptr},
        {at(80), "70000", nullptr, "70000 is out of range.\r\nEnter a whole number from 0 to 65535."},
        {at(80), "-1", nullptr, "from 0 to 65535"},
        {at(80), "abc", nullptr, "\"abc\" is not valid here."},
        {at(80), "99999999999", nullptr, "is out of range"},
        {at(80, 1), "-32769", nullptr, "from -32768 to 32767"},
        {at(81, 0, true), "70000", "16 1 81 1 4464", nullptr},
        {at(81, 0, true), "-1", nullptr, "from 0 to 4294967295"},
        {at(82, 6, true), "1.5", "16 1 82 16320 0", nullptr},
        {at(82, 6, true), "x", nullptr, "is not valid here"},
        {at(83, 6, false), "7", "16 1 83 7", nullptr},
        {fixed16, "1.25", "16 1 84 125", nullptr},
        {fixed16, "655.36", nullptr, "from 0.00 to 655.35"},
        {fixed32, "-2.55", "16 1 85 65535 65511", nullptr},
        {fixed32, "999999999", nullptr, "from -214748364.8 to 214748364.7"},
        {badPrecision, "1", nullptr, "no precision from 0 to 6"},
        {phys, "50", "phys", nullptr},
        {phys, "150", nullptr, "from 0 to 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fields.reg << " " << c.typed);
        scripted.clear();
        TInputField* input = makeInput(c.fields);
        // Sets the upper limit for the PHYS cases, where 50 is accepted and 150 refused.
        input->phys()->maximum = 100;
        // Counts the writes so far, so that one left by an earlier case cannot satisfy the wait
        // below.
        const auto before = shared->peer.writes().size();
        const TValueFormat::Entry entry = input->checkEntry(c.typed);
        if (c.refusedWith) {
            EXPECT_FALSE(entry.accepted);
            EXPECT_TRUE(entry.refusal.contains(c.refusedWith)) << entry.refusal.toStdString();
        }
        // Called for refused entries too: writeEntry itself must drop them, which the last branch
        // checks.
        input->writeEntry(entry);
        if (c.seen && std::string(c.seen) == "phys") {
            std::int32_t raw = 0;
            // The raw number depends on the PHYS scale, so it is computed with the field's own
            // conversion. The register carries its low 16 bits, hence the mask.
            ASSERT_TRUE(input->phys()->parse(c.typed, raw));
            EXPECT_TRUE(shared->peer.waitForWrite("16 1 87 " + std::to_string(raw & 0xFFFF), 3000, before));
        } else if (c.seen) {
            EXPECT_TRUE(shared->peer.waitForWrite(c.seen, 3000, before));
        } else {
            // A refused entry is never handed to the writer: nothing to wait for.
            EXPECT_FALSE(input->isWritePending());
            EXPECT_EQ(shared->peer.writes().size(), before);
        }
        // checkEntry hands the refusal back as text and shows nothing; telling the user is left to
        // the dialog.
        EXPECT_TRUE(scripted.messages().empty());
        delete input;
    }
}

TEST_F(InputField, DialogRefusesAnOutOfRangeEntryAndStaysOpenWithItSelected)
{
    ASSERT_TRUE(shared->ready());
    TInputField* input = makeInput(at(91, 1));
    shared->startPolling();
    const auto before = shared->peer.writes().size();
    // The checks sit in the timer's callback. Without this flag the test would also pass if the
    // callback did not run.
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TInputValueDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        // 40000 would fit an unsigned register, but format 1 is signed and ends at 32767.
        dlg->ui().valueEdit->setText("40000");
        dlg->ui().okButton->click();
        const auto messages = scripted.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "40000 is out of range.\r\nEnter a whole number from -32768 to 32767.");
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->ui().valueEdit->selectedText(), "40000");
        checked = true;
        // The refusal left the dialog open, so it must be closed here or runChangeValueDialog
        // would not return.
        dlg->reject();
    });
    input->runChangeValueDialog();
    EXPECT_TRUE(checked);
    EXPECT_FALSE(input->isWritePending());
    EXPECT_EQ(shared->peer.writes().size(), before);
}

TEST_F(InputField, ChangeValueDialogLines)
{
    struct Case {
        TInputFields fields;
        const char* designation;
        const char* type;
        bool okEnabled;
    };
    TInputFields constant = at(12);
    constant.area = PLC_AREA_CONST;
    TInputFields objects = at(3);
    objects.area = PLC_AREA_OBJECTS;
    TInputFields hidden = at(5, 1);
    hidden.showDesignation = hidden.showType = false;
    // OK depends on the format and the area: it is off for hexadecimal, for time, for constants
    // and for the objects area. Format 13 needs 32 bits, so on a single register its type is a
    // question mark. Hiding the designation and type empties the two labels but leaves OK on.
    const Case cases[] = {
        {at(100), "R100", "Unsigned 16-bit", true},
        {at(100, 1, true), "DR100", "Signed 32-bit", true},
        {at(100, 7), "R100", "Hex 16-bit", false},
        {at(100, 2, true), "DR100", "PHYS (32-bit)", true},
        {at(100, 13, true), "DR100", "Unix time", false},
        {at(100, 13), "R100", "?", false},
        {constant, "Const 12", "Unsigned 16-bit", false},
        {objects, "R3", "Unsigned 16-bit", false},
        {hidden, "", "", true},
    };
    for (const Case& c : cases) {
        auto* input = new TInputField(&page, 0, 0);
        input->setFields(c.fields);
        // The script holds a comment, yet the comment line must stay empty, because these fields
        // do not ask for it to be shown.
        input->setScript("// speed set point");
        TInputValueDlg dlg(*input);
        EXPECT_EQ(dlg.windowTitle(), "Change value");
        EXPECT_EQ(dlg.ui().designationLabel->text(), c.designation);
        EXPECT_EQ(dlg.ui().typeLabel->text(), c.type);
        EXPECT_EQ(dlg.ui().commentLabel->text(), "");
        EXPECT_EQ(dlg.ui().okButton->isEnabled(), c.okEnabled) << c.type;
        delete input;
    }
}

TEST_F(InputField, ClickInTestRunWritesAndReportsAFailedWrite)
{
    ASSERT_TRUE(shared->ready());
    TInputFields f = at(90);
    TInputField* input = makeInput(f);
    f.area = PLC_AREA_ANALOG_INPUT;  // input registers cannot be written
    // Reusing f is possible because setFields keeps a copy: the first field still points to the
    // holding register.
    TInputField* readOnly = makeInput(f);
    shared->startPolling();
    for (TInputField* target : {input, readOnly}) {
        scripted.clear();
        bool typed = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<TInputValueDlg*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dlg);
            dlg->ui().valueEdit->setText("4321");
            // A refused entry keeps the dialog open; the error comes after it closed.
            dlg->ui().okButton->click();
            typed = true;
            // Closing the dialog only starts the write. Its failure is reported later, so no
            // message may exist yet, even for the input register.
            EXPECT_TRUE(scripted.messages().empty());
            if (dlg->isVisible())
                dlg->reject();
        });
        target->runChangeValueDialog();
        EXPECT_TRUE(typed);
        // The result comes whenever the server has it: wait for the write to end.
        EXPECT_TRUE(PlcServerChannel::waitUntil([&] {
            // Events have to be processed between tries, so that the result can be delivered while
            // the test waits.
            QCoreApplication::processEvents();
            return !target->isWritePending();
        }));
        if (target == input) {
            EXPECT_TRUE(shared->peer.waitForWrite("16 1 90 4321"));
            EXPECT_TRUE(scripted.messages().empty());
        } else {
            const auto messages = scripted.messages();
            ASSERT_EQ(messages.size(), 1u);
            // The object, its variable and the server's reason.
            EXPECT_TRUE(messages[0].text.startsWith("'input' could not write Channel0.")) << messages[0].text.toStdString();
            EXPECT_NE(messages[0].text.indexOf("can not be written"), -1) << messages[0].text.toStdString();
        }
    }
}

TEST_F(InputField, DrawsItsBorderAndValue)
{
    for (const bool effect : {false, true}) {
        TInputFields f = at(100);
        f.effect3D = effect;
        f.font = arial(14);
        // Fitting is off so that the 80 by 24 rectangle set below is kept; the pixel positions
        // rely on it.
        f.fit = false;
        auto* input = new TInputField(&page, 0, 0);
        input->setFields(f);
        input->setPageRect(QRect(0, 0, 80, 24));
        const QImage image = input->grab().toImage();
        EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::black));
        EXPECT_EQ(QColor(image.pixel(79, 12)), QColor(Qt::black));
        // Inside the border: the sunken edge, or the box itself.
        EXPECT_EQ(QColor(image.pixel(1, 1)), effect ? QColor(160, 160, 160) : QColor(Qt::white));
        // The value "0" is drawn at the right.
        int darkLeft = 0, darkRight = 0;
        // Skips four pixels at the edges so that the border is not counted, and splits the rest at
        // x = 40. Grey values below 100 count as text.
        for (int y = 4; y < 20; ++y)
            for (int x = 4; x < 76; ++x)
                if (qGray(image.pixel(x, y)) < 100)
                    ++(x < 40 ? darkLeft : darkRight);
        EXPECT_EQ(darkLeft, 0);
        EXPECT_GT(darkRight, 0);
        delete input;
    }
}

TEST_F(InputField, PropertiesDialog)
{
    auto* input = new TInputField(&page, 0, 0);
    TInputFields f = input->fields();
    // Opens the dialog with 32-bit ranges in its labels; the click on the box below must switch
    // them to 16 bits at once.
    f.doubleRegister = true;
    input->setFields(f);
    {
        TEditWndDlg dlg(*input);
        EXPECT_EQ(dlg.windowTitle(), "Input field");
        EXPECT_EQ(dlg.ui().unsignedRadio->text(), "&Unsigned (0 - 4294967295)");
        EXPECT_EQ(dlg.ui().signedRadio->text(), QString::fromUtf8("&Signed (±2147483647)"));
        dlg.ui().doubleBox->click();
        EXPECT_EQ(dlg.ui().unsignedRadio->text(), "&Unsigned (0 - 65535)");
        // Setup is off for an unsigned value and comes on with hexadecimal, which has number
        // settings to edit.
        EXPECT_FALSE(dlg.ui().setupButton->isEnabled());
        dlg.ui().hexRadio->click();
        EXPECT_TRUE(dlg.ui().setupButton->isEnabled());
        EXPECT_FALSE(dlg.ui().datablockEdit->isEnabled());
        // The combo box index is the area number itself. Choosing this area enables the data block
        // edit.
        dlg.ui().areaCombo->setCurrentIndex(PLC_AREA_OBJECTS);
        EXPECT_TRUE(dlg.ui().datablockEdit->isEnabled());
        // The first value above the limit. accept() then shows a message and returns without
        // closing, so the same dialog can be corrected and tried again.
        dlg.ui().datablockEdit->setText("256");
        dlg.accept();
        ASSERT_EQ(scripted.messages().size(), 1u);
        EXPECT_EQ(scripted.messages()[0].text, "Enter id >= 0 and <= 255");
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        // A register outside 0 to 65535 is refused with its range; nothing is stored yet.
        scripted.clear();
        dlg.ui().datablockEdit->setText("4");
        dlg.ui().addressEdit->setText("65536");
        dlg.accept();
        ASSERT_EQ(scripted.messages().size(), 1u);
        EXPECT_EQ(scripted.messages()[0].text, "Enter a number from 0 to 65535.");
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        // Two refused attempts have passed by now, and the area chosen in the dialog must not have
        // reached the field.
        EXPECT_EQ(input->fields().datablock, 0);
        EXPECT_EQ(input->fields().area, 0);

        dlg.ui().addressEdit->setText("321");
        dlg.ui().outIdEdit->setText("17");
        dlg.ui().nameEdit->setText("INPUT");  // differs only in case: kept
        dlg.ui().scriptEdit->setPlainText("$deviceID=\"9\";");
        // The dialog reads the device number out of the script as it is typed; OK later stores it
        // as the field's override.
        EXPECT_EQ(dlg.ui().deviceIdEdit->text(), "9");
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(input->fields().reg, 321);
    EXPECT_EQ(input->fields().format, 7);
    EXPECT_FALSE(input->fields().doubleRegister);
    EXPECT_EQ(input->fields().area, PLC_AREA_OBJECTS);
    EXPECT_EQ(input->numericId(), 17);
    EXPECT_EQ(input->name(), "input");
    EXPECT_EQ(input->deviceIdOverride(), 9);
}

// "Setup" edits the dialog's copy: the properties dialog's OK stores it, its Cancel drops it.
TEST_F(InputField, SetupEditsACopyThatOnlyTheDialogsOkStores)
{
    auto* input = new TInputField(&page, 0, 0);
    const TNumberFormat stored = input->fields().number;
    // Cancel has to come first: it leaves the field as it was, so the second round can still
    // compare with the stored format. Each round opens a new dialog, which starts from the field
    // again.
    for (const bool confirmed : {false, true}) {
        TEditWndDlg dlg(*input);
        dlg.ui().floatRadio->click();
        bool edited = false;
        QTimer::singleShot(0, [&] {
            auto* numbers = qobject_cast<TNumberFormattingDlg*>(QApplication::activeModalWidget());
            ASSERT_TRUE(numbers);
            EXPECT_EQ(numbers->windowTitle(), "Number formatting");
            EXPECT_FALSE(numbers->ui().widthEdit->isEnabled());
            // A precision that is not set appears as an empty edit, not as a number.
            EXPECT_EQ(numbers->ui().precisionEdit->text(), "");
            numbers->ui().formatCombo->setCurrentIndex(TNumberFormat::fixed);
            numbers->ui().precisionEdit->setText("two");
            numbers->accept();  // not a number: stays open
            EXPECT_TRUE(numbers->isVisible());
            numbers->ui().precisionEdit->setText("2");
            numbers->ui().zeroesBox->setChecked(true);
            numbers->accept();
            edited = true;
        });
        dlg.ui().setupButton->click();
        EXPECT_TRUE(edited);
        // The inner dialog was accepted, but the field must not change before the outer one is.
        EXPECT_EQ(input->fields().number, stored);
        if (!confirmed) {
            dlg.reject();
            EXPECT_EQ(input->fields().number, stored);
            // The click on the floating-point choice is dropped by Cancel as well, not just the
            // number settings.
            EXPECT_EQ(input->fields().format, 0);
            continue;
        }
        dlg.accept();
        ASSERT_EQ(dlg.result(), QDialog::Accepted);
    }
    const TNumberFormat number = input->fields().number;
    EXPECT_EQ(number.floatKind, TNumberFormat::fixed);
    EXPECT_EQ(number.precision, 2);
    EXPECT_EQ(number.width, TNumberFormat::notSet);
    // The prefix was already part of the field's format; the check box added the leading zeros to
    // it.
    EXPECT_EQ(number.hexFlags, TNumberFormat::hexPrefix | TNumberFormat::hexLeadingZeros);
    EXPECT_EQ(input->fields().format, TValueFormat::floatingPoint);
}

}  // namespace
