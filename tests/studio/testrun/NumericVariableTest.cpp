// The Numeric variable kind: its record, the designer texts, what it shows and answers in a
// test run, and the entry checks of the change-value and properties dialogs.
#include "RecordingServer.h"
#include "TestRunSupport.h"

#include "studio/document/TKindRegistry.h"
#include "studio/objects/TObjectSnapshot.h"
#include "studio/objects/TValueFormat.h"
#include "studio/objects/TValueTextCache.h"
#include "studio/objects/chart/TLineChart.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/numeric/TWatchDlg.h"
#include "studio/script/TScriptSymbol.h"

#include "studio/document/TWindowMessage.h"

#include "ui_watchDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace TestRunSupport;

// Reads four bytes with the lowest first: 78 56 34 12 gives 0x12345678. The top byte is widened
// before the shift, because as a plain int a byte of 0x80 or more would be shifted into the sign
// bit. The caller makes sure that at + 3 is still inside b.
std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// A server of the test's own, handed to the page as a running test run does.
class NumericVariable : public testing::Test {
protected:
    void SetUp() override
    {
        // Values and recorded calls are shared by the whole test program, so what an earlier test
        // left there has to go first.
        RecordingServer::reset();
        owner.resize(400, 300);
        owner.show();
    }
    void TearDown() override
    {
        // The page lets go of the server before the reference is released. The page member lives
        // on until after TearDown and would otherwise keep a pointer to a released server.
        page.setServerForChannel(0, nullptr);
        server->Release();
    }
    // Hands over the server before the mode changes, so the page has its channel 0 from the first
    // moment of the run. Tests that check only designer behaviour don't call this.
    void run()
    {
        page.setServerForChannel(0, server);
        page.setMode(TPanelPage::TestRunMode);
    }
    // The leading 5 and 0 are the same as in the recorded calls, for example
    // "pollAddIntegerVariable 5 0 12 0"; only the address varies.
    static void serve(int address, int value) { RecordingServer::shared().values[{5, 0, address}] = value; }

    TScriptedInteraction scripted;
    QWidget owner;
    // Declared after owner and so destroyed before it. In the other order owner would try to
    // delete a child that is a member of this fixture.
    TPanelPage page{&owner};
    // Given up through Release() in TearDown, never by delete.
    RecordingServer* server = new RecordingServer;
};

TEST_F(NumericVariable, RecordSplitsTheDatablockOverBothFlagWordsAndReadsBack)
{
    // 300 is 0x12C and needs more than one byte, 200 is 0xC8 and fits in one. The two rounds
    // therefore cover a high part of 1 and of 0.
    for (int datablock : {300, 200}) {
        TNumericVariable* object = addNumeric(page, 5, 6, 1234, 7);
        TNumericFields f = object->numericFields();
        f.area = PLC_AREA_DATABLOCK;
        f.datablock = datablock;
        f.use32Bit = true;
        f.allowChange = true;
        f.showType = false;
        f.password = true;
        f.stringLength = 17;
        f.number.precision = 3;
        f.textFile = "alarm.txt";
        f.defaultText = "none";
        object->setNumericFields(f);
        object->phys()->maximum = 500;
        object->setChannel(6);

        TPanelStream out;
        TKindRegistry::instance().writeEntry(out, object);
        ASSERT_TRUE(out.good());
        const auto& b = out.bytes();
        // An entry starts with the 16-bit kind number, so the record's first flag word is at byte
        // 2. The common flag word checked further down is at byte 10.
        ASSERT_EQ(b[0] | (b[1] << 8), 301);
        const std::uint32_t flags = u32At(b, 2);
        // The low byte of the datablock is in the top byte of the first word: 0x2C for 300, 0xC8
        // for 200. The high part follows in the second word.
        EXPECT_EQ(flags >> 24, std::uint32_t(datablock & 0xFF));
        EXPECT_EQ((flags >> 20) & 0xF, 1u);
        EXPECT_EQ((flags >> 8) & 0xFF, 17u);
        // Bit 7 is set only when the datablock is above 255, so the expected byte is 0xFB for 300
        // and 0x7B for 200. Bit 2 stays clear in both.
        EXPECT_EQ(flags & 0xFF, (datablock > 255 ? 0x80u : 0u) | 0x40 | 0x20 | 0x10 | 0x08 | 0x02 | 0x01);
        // The Text record's own flags, then the common record's flags with the kind byte.
        EXPECT_EQ((u32At(b, 10) >> 8) & 0xFF, std::uint32_t(datablock >> 8));
        // The channel takes the top three bits of the common flags, which leaves room for 0 to 7.
        EXPECT_EQ(u32At(b, 10) >> 29, 6u);

        TPanelStream in(b);
        std::unique_ptr<TPanelObject> read(TKindRegistry::instance().readEntry(in, &page));
        ASSERT_TRUE(in.good());
        auto* back = qobject_cast<TNumericVariable*>(read.get());
        ASSERT_TRUE(back);
        // Comparing the whole struct also covers the members that have no byte check above, such
        // as the text file and the default text.
        EXPECT_EQ(back->numericFields(), f);
        EXPECT_EQ(back->phys()->maximum, 500);
        EXPECT_EQ(back->channel(), 6);
        delete object;
    }
}

TEST_F(NumericVariable, RecordWithoutNumberFormatOrDoubleByteGetsTheirDefaults)
{
    TNumericVariable* object = addNumeric(page, 0, 0, 10, 7);
    TNumericFields f = object->numericFields();
    // Set to true so that the false expected after reading can only come from the default, not
    // from the value that was written.
    f.use32Bit = true;
    object->setNumericFields(f);
    TPanelStream out;
    object->writeRecord(out);
    std::vector<std::uint8_t> b = out.bytes();
    // Clear bits 0 and 6, drop the 32-bit byte and the 64-byte number format at the end.
    b[0] &= std::uint8_t(~0x41);
    // The 65 bytes are the one 32-bit byte and the 64 of the number format. Bits and bytes have to
    // go together: with the bits still set, the reader would look for data past the end of the
    // stream. writeRecord() puts no kind number in front, so the flags start at byte 0 here and
    // not at byte 2.
    b.resize(b.size() - 65);
    TPanelStream in(b);
    TNumericVariable read(in, &page);
    ASSERT_TRUE(in.good());
    EXPECT_FALSE(read.numericFields().use32Bit);
    EXPECT_EQ(read.numericFields().number, TNumberFormat::forMissingRecord());
    EXPECT_EQ(read.numericFields().number.hexFlags, 1u);
}

// Copies made by clone() and by way of a snapshot must pass the same checks, so both run through
// one loop.
TEST_F(NumericVariable, CloneAndSnapshotCopyEveryFieldAndAPhysRecordOfTheirOwn)
{
    TNumericVariable* object = addNumeric(page, 5, 6, 44, 2);
    TNumericFields f = object->numericFields();
    f.allowChange = true;
    f.datablock = 300;
    object->setNumericFields(f);
    object->phys()->unit = "bar";
    std::unique_ptr<TPanelObject> clone(object->clone(10, 20, &page));
    auto restored = std::unique_ptr<TPanelObject>(object->makeSnapshot()->createObject(0, 0, &page));
    for (TPanelObject* copy : {clone.get(), restored.get()}) {
        auto* numeric = qobject_cast<TNumericVariable*>(copy);
        ASSERT_TRUE(numeric);
        EXPECT_EQ(numeric->numericFields(), f);
        EXPECT_EQ(numeric->kindByte(), 1);
        ASSERT_TRUE(numeric->phys());
        // Equal contents at a different address: a change to the copy's phys record must not reach
        // the original.
        EXPECT_NE(numeric->phys(), object->phys());
        EXPECT_EQ(numeric->phys()->unit, "bar");
    }
    // The first two arguments of clone() are an offset, not a position: 5 + 10 and 6 + 20 give 15,
    // 26.
    EXPECT_EQ(clone->pageRect().topLeft(), QPoint(15, 26));
}

TEST_F(NumericVariable, DesignerShowsDesignationOrOfflineRendering)
{
    struct Case {
        int address;
        bool use32;
        const char* expected;
    };
    // The same address is written as [DR100] when it is a double register and as R100 when it is
    // not. Address 40001 stands alone, without the R.
    const Case cases[] = {{100, true, "[DR100]"}, {100, false, "R100"}, {40001, false, "40001"}};
    for (const Case& c : cases) {
        TNumericVariable* object = addNumeric(page, 0, 0, c.address);
        TNumericFields f = object->numericFields();
        f.use32Bit = c.use32;
        object->setNumericFields(f);
        page.setShowVariableDesignations(true);
        // The text is renewed by the script cycle, so each switch of the designation setting needs
        // a cycle before the text is checked. Without a run the object shows "0", whatever its
        // address.
        page.runScriptCycle();
        EXPECT_EQ(object->fields().text, c.expected);
        page.setShowVariableDesignations(false);
        page.runScriptCycle();
        EXPECT_EQ(object->fields().text, "0") << c.address;
        delete object;
    }
}

TEST_F(NumericVariable, RunTimeTextsScriptValueAndRegistersForOthers)
{
    struct Case {
        int format;
        const char* script;
        int raw;
        const char* text;
        int intValue;
    };
    // Width and format decide the sign: 0xFF is -1 as a signed byte, 0xFFFF is -1 as a signed word
    // and 65535 as an unsigned one. For format 12 with precision 1 the raw 65535 counts as -1 and
    // is shown as -0.1, while intValue still gives 65535. Format 4 shows the high byte first, so
    // 0x4142 becomes "AB".
    const Case cases[] = {
        {1, "$typeOverride=\"byte\";", 0xFF, "-1", -1},
        {1, "", 0xFFFF, "-1", -1},
        {0, "", 0xFFFF, "65535", 65535},
        {12, "", 65535, "-0.1", 65535},
        {4, "", 0x4142, "AB", 0x4142},
    };
    run();
    for (const Case& c : cases) {
        TNumericVariable* object = addNumeric(page, 0, 0, 3, c.format);
        TNumericFields f = object->numericFields();
        f.number.precision = 1;
        object->setNumericFields(f);
        object->setScript(c.script);
        serve(3, c.raw);
        // The page was already running when this object was created, so the test prepares it
        // itself, after the script is set.
        object->prepareRun();
        page.runScriptCycle();
        EXPECT_EQ(object->fields().text, c.text) << c.format;
        EXPECT_EQ(object->scriptPropertyRead(keyword_intValue), c.intValue) << c.format;
        // Each raw value in the table is other than zero, which reads as 1.
        EXPECT_EQ(object->readValueAsBoolean(0), 1);
        delete object;
    }
    TNumericVariable* object = addNumeric(page, 0, 0, 3, 0);
    serve(3, 0x1234);
    page.runScriptCycle();
    // Other objects address the value by register number: 0 gives the whole value, 16 the high
    // byte and 17 the low byte. A number that is not served, such as 5, gives 0.
    EXPECT_EQ(object->readValueAsInteger(0), 0x1234);
    EXPECT_EQ(object->readValueAsInteger(16), 0x12);
    EXPECT_EQ(object->readValueAsInteger(17), 0x34);
    EXPECT_EQ(object->readValueAsInteger(5), 0);
}

TEST_F(NumericVariable, TextFormatLooksTheValueUpInThePagesValueTexts)
{
    // The file is named as stored (at most 12 characters) and found in the current folder.
    QTemporaryDir dir;
    // The current folder belongs to the whole process. It is kept here and put back at the end,
    // before dir removes the folder it made.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QFile file("larm.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("5 Pump on\n7 Pump off\n");
    file.close();
    TNumericVariable* object = addNumeric(page, 0, 0, 3, TValueFormat::text);
    TNumericFields f = object->numericFields();
    f.textFile = "larm.txt";
    f.defaultText = "?";
    object->setNumericFields(f);
    run();
    serve(3, 5);
    page.runScriptCycle();
    EXPECT_EQ(object->fields().text, "?");  // a page without value texts shows the default

    TValueTextCache cache;
    page.setValueTexts(&cache);
    // 6 has no line in the file and stands between two values that have one, so the default text
    // must replace "Pump off" and not leave it standing.
    for (const auto& [raw, text] : {std::pair{7, "Pump off"}, {6, "?"}, {5, "Pump on"}}) {
        serve(3, raw);
        page.runScriptCycle();
        EXPECT_EQ(object->fields().text, text) << raw;
    }
    QDir::setCurrent(before);
}

TEST_F(NumericVariable, PollingFollowsWidthAndFormat)
{
    TNumericVariable* object = addNumeric(page, 0, 0, 12);
    // Clears the record first, so each call returns just the registrations of the current
    // settings. Channel 1 is asked as well, and any call it caused would show up as an extra entry
    // in the list.
    const auto registration = [&] {
        RecordingServer::reset();
        object->registerPolling(1, server);  // another channel: nothing
        object->registerPolling(0, server);
        return RecordingServer::calls();
    };
    EXPECT_EQ(registration(), std::vector<std::string>{"pollAddIntegerVariable 5 0 12 0"});
    object->setScript("$typeOverride=\"byte\";");
    EXPECT_EQ(registration(), std::vector<std::string>{"pollAddByteVariable 5 0 12"});
    TNumericFields f = object->numericFields();
    f.use32Bit = true;
    object->setNumericFields(f);
    // The new script replaces the old one, so the byte directive is gone and the 32-bit setting
    // counts. The device ID becomes the last argument: 4 here, 0 when the script names none.
    object->setScript("$deviceID=\"4\";");
    EXPECT_EQ(registration(), std::vector<std::string>{"pollAddDoubleIntegerVariable 5 0 12 4"});
    // use32Bit is still set, yet the string format decides the kind of poll, and its length of 20
    // comes before the device ID.
    f.format = 8;
    f.stringLength = 20;
    object->setNumericFields(f);
    EXPECT_EQ(registration(), std::vector<std::string>{"pollAddStringVariable 5 0 12 20 4"});
}

// For a constant the address itself is the value, so 1234 is shown although the server reports its
// data as invalid. allowChange is set to show that it has no effect here, and the object does not
// claim channel 0 either.
TEST_F(NumericVariable, ConstIsAlwaysValidAndCannotBeChanged)
{
    TNumericVariable* object = addNumeric(page, 0, 0, 1234);
    TNumericFields f = object->numericFields();
    f.area = PLC_AREA_CONST;
    f.allowChange = true;
    object->setNumericFields(f);
    RecordingServer::shared().valid = false;
    run();
    page.runScriptCycle();
    EXPECT_EQ(object->fields().text, "1234");
    EXPECT_EQ(object->designationLine(), "Const 1234");
    EXPECT_FALSE(object->canChangeValue());
    EXPECT_EQ(object->sendMessage(TWindowMessage::UsesChannel, 0), 0);
}

TEST_F(NumericVariable, DialogWritesAnEntryOrRefusesItNamingTheRangeAndStaysOpen)
{
    struct Case {
        int format;
        int width;  // 8 with the byte directive, 32 as a double register
        int precision;
        const char* typed;
        const char* write;        // the write call; empty when nothing is written
        const char* refusedWith;  // a part of the message; nullptr when accepted
    };
    // Limits follow from width and format: 65535 at precision 2 gives 655.35, and 65535
    // milliseconds are 00:01:05.535. Digits beyond the precision are cut, not rounded, so 1.239 is
    // written as 123. The digits after the point of a time count milliseconds: 12:00:00.5 is
    // 43200000 + 5. A signed -2 goes out as 65534 in 16 bits, and a repeated 0x prefix is
    // accepted. 1e39 is more than a float can hold.
    const Case cases[] = {
        {0, 16, -1, "70000", "", "70000 is out of range.\r\nEnter a whole number from 0 to 65535."},
        {0, 16, -1, "-1", "", "from 0 to 65535"},
        {0, 16, -1, "abc", "", "\"abc\" is not valid here."},
        {0, 16, -1, "$FF", "writeInt16 5 0 3 255 0", nullptr},
        {0, 8, -1, "256", "", "from 0 to 255"},
        {1, 16, -1, "-32769", "", "from -32768 to 32767"},
        {1, 16, -1, "-2", "writeInt16 5 0 3 65534 0", nullptr},
        {1, 32, -1, "-1", "writeInt32 5 0 3 -1 0", nullptr},
        {0, 32, -1, "4294967296", "", "from 0 to 4294967295"},
        {7, 16, -1, "0x0x1F", "writeInt16 5 0 3 31 0", nullptr},
        {7, 16, -1, "1FFFF", "", "a hexadecimal number from 0000 to FFFF"},
        {7, 8, -1, "100", "", "from 00 to FF"},
        {11, 16, 2, "1.239", "writeInt16 5 0 3 123 0", nullptr},
        {11, 16, 2, "655.36", "", "a number from 0.00 to 655.35"},
        {12, 32, 3, "3000000", "", "from -2147483.648 to 2147483.647"},
        {10, 32, -1, "12:00:00.5", "writeInt32 5 0 3 43200005 0", nullptr},
        {10, 16, -1, "00:01:06", "", "to 00:01:05.535"},
        {6, 32, -1, "1.5", "writeFloat 5 0 3 1.5 0", nullptr},
        {6, 32, -1, "1e39", "", "1e39 is out of range."},
        {4, 8, -1, "AB", "", "Enter one character."},
        {2, 16, -1, "101", "", "a number from 0 to 100"},
    };
    run();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.width << " " << c.typed);
        TNumericVariable* object = addNumeric(page, 0, 0, 3, c.format);
        TNumericFields f = object->numericFields();
        f.use32Bit = c.width == 32;
        f.allowChange = true;
        f.number.precision = c.precision;
        object->setNumericFields(f);
        // Only the byte width needs a script; 32 comes from use32Bit, and 16 is what remains when
        // neither is set.
        if (c.width == 8)
            object->setScript("$typeOverride=\"byte\";");
        RecordingServer::reset();
        scripted.clear();
        bool stayedOpen = false;
        // Queued before the dialog opens, because showChangeValueDialog() returns only once the
        // dialog has closed. The timer fires inside the dialog's own event loop and plays the
        // operator there.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            auto* edit = dialog->findChild<QLineEdit*>("valueEdit");
            edit->setText(c.typed);
            QTest::keyClick(edit, Qt::Key_Return);
            // A dialog that is still the active modal one has refused the entry. The typed text
            // must then be selected, ready to be overtyped, and the dialog is closed here because
            // the call below would otherwise never return.
            if (QApplication::activeModalWidget() == dialog) {
                stayedOpen = true;
                EXPECT_EQ(edit->selectedText(), c.typed);
                dialog->close();
            }
        });
        object->showChangeValueDialog();
        // A write may still be under way when the dialog has closed. The recorded calls and
        // messages are read after it has ended, and before the object is deleted.
        ASSERT_TRUE(waitFor([&] { return !object->isWritePending(); }));
        EXPECT_EQ(stayedOpen, c.refusedWith != nullptr);
        const auto messages = scripted.messages();
        if (c.refusedWith) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_TRUE(messages[0].text.contains(QString::fromUtf8(c.refusedWith))) << messages[0].text.toStdString();
            EXPECT_EQ(messages[0].style, unsigned(MB_OK | MB_ICONSTOP));
        } else {
            EXPECT_TRUE(messages.empty());
        }
        const auto calls = RecordingServer::calls();
        // Only the first call is compared. A refused entry must leave the list empty, which
        // matches the empty write text in the table.
        EXPECT_EQ(calls.empty() ? std::string() : calls.front(), c.write);
        delete object;
    }
}

TEST_F(NumericVariable, AnEntryForAnotherObjectIsWrittenToItAtOnce)
{
    run();
    auto* chart = new TLineChart(&page, 0, 100);
    chart->setNumericId(4);
    TNumericVariable* object = addNumeric(page, 0, 0, TLineChart::registerInterval);
    TNumericFields f = object->numericFields();
    // In this area the datablock holds the numeric ID of the target object, here the chart's 4,
    // and the address is the register inside that object.
    f.area = PLC_AREA_OBJECTS;
    f.datablock = 4;
    f.allowChange = true;
    object->setNumericFields(f);
    std::vector<TVariableWriter::Status> outcomes;
    const auto note = [&](const TVariableWriter::Result& result) { outcomes.push_back(result.status); };
    object->writeEntry(object->checkEntry("5"), note);
    // The interval register counts in steps of 100, so an entry of 5 gives 500. There is no wait
    // before this check: the value must be in place when writeEntry() returns.
    EXPECT_EQ(chart->loggingInterval(), 500);
    // A register the other object does not take: a beep, nothing for the server.
    f.address = 3;
    object->setNumericFields(f);
    object->writeEntry(object->checkEntry("5"), note);
    // Both outcomes are already there, in the order of the writes, since the callback runs for a
    // refused register too.
    EXPECT_EQ(outcomes, (std::vector<TVariableWriter::Status>{TVariableWriter::Status::written,
                                                              TVariableWriter::Status::failed}));
    EXPECT_EQ(scripted.beeps(), 1);
    EXPECT_TRUE(RecordingServer::calls().empty());
}

TEST_F(NumericVariable, DialogTitleAndCommentComeFromTheScript)
{
    TNumericVariable* object = addNumeric(page, 0, 0, 3);
    TNumericFields f = object->numericFields();
    f.showComment = true;
    object->setNumericFields(f);
    // The two directives must not show up in the comment line; only the free text after them does.
    object->setScript("$title=\"Pump speed\";\r\n$deviceID=\"3\";\r\nSet point of pump 1");
    EXPECT_EQ(object->dialogTitle(), "Pump speed");
    EXPECT_EQ(object->commentLine(), "Set point of pump 1");
    object->setScript("no title");
    EXPECT_EQ(object->dialogTitle(), "Change value");
    // An empty title counts as no title, so the default caption comes back.
    object->setScript("$title=\"\";");
    EXPECT_EQ(object->dialogTitle(), "Change value");
}

TEST_F(NumericVariable, PropertiesDialogChecksInOrderAndStoresOnlyWhenAllPass)
{
    TNumericVariable* object = addNumeric(page, 0, 0, 3);
    // Kept from before the dialog opens, to prove after each refusal that the object is untouched.
    const TNumericFields stored = object->numericFields();
    TWatchDlg dlg(*object);
    Ui::watchDlg& ui = dlg.ui();
    EXPECT_EQ(ui.unsignedRadio->text(), "&Unsigned (0 - 65535)");
    // The captions name the range for the chosen width, so ticking the box must change them at
    // once, before anything is stored.
    ui.doubleBox->setChecked(true);
    EXPECT_EQ(ui.signedRadio->text(), QString::fromUtf8("&Signed \u00B12147483647"));

    ui.channelCombo->setCurrentIndex(2);
    ui.areaCombo->setCurrentIndex(PLC_AREA_DATABLOCK);
    ui.datablockEdit->setText("0");
    dlg.accept();
    // The result is still 0 after accept(), which means that the check failed and the dialog did
    // not finish.
    EXPECT_EQ(dlg.result(), 0);
    ASSERT_EQ(scripted.messages().size(), 1u);
    EXPECT_EQ(scripted.messages()[0].text, "Enter datablock > 0 and <= 65535");
    // Nothing is stored, also not the fields before the refused one.
    EXPECT_EQ(object->channel(), 0);
    EXPECT_EQ(object->numericFields(), stored);

    ui.datablockEdit->setText("300");
    ui.textRadio->setChecked(true);
    // Each name breaks one rule only: "alarmtexts" has 10 characters with a correct extension,
    // "larm.TXT" is short enough but has capitals. Eight characters plus ".txt" make the 12 that a
    // stored name can hold.
    for (const auto& [source, message] :
         {std::pair{"alarmtexts.txt", "Length of 'Source' (with out extension) must not exceed 8 characters."},
          std::pair{"larm.TXT", "Extension for 'Source' must be '.txt' in lowercase."}}) {
        scripted.clear();
        ui.sourceEdit->setText(source);
        dlg.accept();
        ASSERT_EQ(scripted.messages().size(), 1u) << source;
        EXPECT_EQ(scripted.messages()[0].text, message);
    }
    EXPECT_EQ(object->numericFields(), stored);

    scripted.clear();
    ui.sourceEdit->setText("larm.txt");
    ui.scriptEdit->setPlainText("$align=\"center\";");
    // The same dialog goes on after three refusals, so the channel, the double register and the
    // datablock chosen earlier must all be stored now.
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(object->channel(), 2);
    EXPECT_EQ(object->numericFields().datablock, 300);
    EXPECT_EQ(object->numericFields().format, 3);
    EXPECT_EQ(object->numericFields().textFile, "larm.txt");
    EXPECT_TRUE(object->numericFields().use32Bit);
    // The script is applied as part of storing: its $align directive has reached the text fields
    // without a script cycle.
    EXPECT_EQ(object->fields().alignment, TTextFields::alignCenter);
}

// The edit gives bare line feeds; a stored script ends its lines with carriage return and line
// feed, which is what the compiler counts columns by.
TEST_F(NumericVariable, PropertiesDialogStoresScriptLinesAsTheCompilerReadsThem)
{
    TNumericVariable* object = addNumeric(page, 0, 0, 3);
    object->setName("setPoint");
    const std::string loaded = "$title=\"Set point\";\r\n// operator entry";
    object->setScript(loaded);
    {
        // Accepting with nothing edited must give the script back unchanged, although its line
        // ends pass through the edit on the way.
        TWatchDlg dlg(*object);
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(object->script(), loaded);
    }
    TWatchDlg dlg(*object);
    dlg.ui().scriptEdit->setPlainText("// set point\n$show = ( 1;");
    dlg.accept();
    // A script with an error is still stored. The error is reported when the script is compiled.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(object->script(), "// set point\r\n$show = ( 1;");
    scripted.clear();
    EXPECT_FALSE(object->compileScript());
    ASSERT_EQ(scripted.messages().size(), 1u);
    // The position counts from 1 within the line: in "$show = ( 1;" the semicolon, where the
    // bracket should have closed, is character 12.
    EXPECT_EQ(scripted.messages()[0].text,
              "Script compilation error in object 'setPoint'.\r\nError 89: ')' expected in position 12 in line 2");
}

}  // namespace
