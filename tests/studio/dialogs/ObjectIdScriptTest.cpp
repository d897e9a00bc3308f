// Every dialog with an Object ID or a script refuses an ID the record cannot hold and a script
// longer than it holds, with the same message, and stays open with the object unchanged.
#include "EditorFixture.h"
#include "ModalOk.h"

#include "studio/objects/bar/TBarIndicator.h"
#include "studio/objects/button/TButtonObject.h"
#include "studio/objects/chart/TLineChart.h"
#include "studio/objects/checkbox/TCheckBoxObject.h"
#include "studio/objects/date/TDateObject.h"
#include "studio/objects/image/TImageObject.h"
#include "studio/objects/input/TInputField.h"
#include "studio/objects/led/TLedObject.h"
#include "studio/objects/numeric/TNumericVariable.h"
#include "studio/objects/radio/TRadioButtonObject.h"
#include "studio/objects/slider/TSliderObject.h"
#include "studio/objects/time/TTimeObject.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <functional>

namespace {

// Compared word for word with what each dialog shows, so all of them have to use this one text.
const QString idMessage = QStringLiteral("Enter an object ID from 0 to 65534, or leave the field empty for none.");

// What the two tests need to know of a kind of object: how to make it, where its ID is typed and
// how long its script may be. A new kind with a script needs only an entry in kinds().
struct Kind {
    const char* name;
    std::function<TPanelObject*(TPanelPage*)> make;
    const char* idEdit;  // nullptr: the dialog has none
    // The longest script that is still accepted, in characters; one more has to be refused.
    std::size_t maxScript;
    // Fields the kind needs before its OK passes.
    std::vector<std::pair<const char*, const char*>> required;
};

// Built once and kept until the program ends, so the steps below may hold a reference to an entry.
const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all = {
        {"LED", [](TPanelPage* p) { return new TLedObject(p, 10, 10); }, "idEdit", 255, {}},
        {"Button", [](TPanelPage* p) { return new TButtonObject(p, 10, 10); }, "idEdit", 256, {}},
        {"Numeric", [](TPanelPage* p) { return new TNumericVariable(p, 10, 10); }, "objectIdEdit", 256, {}},
        {"Input", [](TPanelPage* p) { return new TInputField(p, 10, 10); }, "outIdEdit", 255, {}},
        {"Bar", [](TPanelPage* p) { return new TBarIndicator(p, 10, 10); }, "idEdit", 256, {{"addressEdit", "1"}}},
        {"Chart", [](TPanelPage* p) { return new TLineChart(p, 10, 10); }, "idEdit", 256, {{"addressEdit", "1"}}},
        {"Text", [](TPanelPage* p) { return new TTextObject(p, 10, 10); }, "idEdit", 256, {}},
        {"Slider", [](TPanelPage* p) { return new TSliderObject(p, 10, 10); }, nullptr, 256, {{"addressEdit", "1"}}},
        {"Check box", [](TPanelPage* p) { return new TCheckBoxObject(p, 10, 10); }, nullptr, 256,
         {{"addressEdit", "1"}}},
        {"Radio button", [](TPanelPage* p) { return new TRadioButtonObject(p, 10, 10); }, nullptr, 256,
         {{"addressEdit", "1"}, {"valueEdit", "1"}}},
        {"Image", [](TPanelPage* p) { return new TImageObject(p, 10, 10); }, nullptr, 256, {}},
        {"Date", [](TPanelPage* p) { return new TDateObject(p, 10, 10); }, nullptr, 256, {}},
        {"Time", [](TPanelPage* p) { return new TTimeObject(p, 10, 10); }, nullptr, 256, {}},
    };
    return all;
}

class ObjectIdScript : public EditorFixture {
protected:
    // Opens the object's dialog, fills the required fields, runs step on it and presses OK;
    // true when OK closed the dialog (otherwise it is cancelled).
    bool ok(const Kind& kind, TPanelObject& object, const std::function<void(QDialog&)>& step)
    {
        // The required fields are filled before step runs, so that OK can fail only because of
        // what step typed; a bar without an address, for instance, would be refused for that.
        // Messages are cleared last, which leaves those of OK alone to be counted.
        return okOnModal([&object] { object.openPropertiesDialog(); }, [&](QDialog& dialog) {
            for (const auto& [edit, text] : kind.required)
                dialog.findChild<QLineEdit*>(QString::fromLatin1(edit))->setText(QString::fromLatin1(text));
            step(dialog);
            scripted.clear();
        });
    }
};

// Runs all texts on one object of each kind that has an ID field. The refused texts come first,
// while the ID is still 12, then the accepted ones, each of which replaces the ID before it.
TEST_F(ObjectIdScript, AnInvalidIdIsRefusedAndTheOldOneKept)
{
    for (const Kind& kind : kinds()) {
        if (!kind.idEdit)
            continue;
        TPanelObject* object = kind.make(page);
        // Neither the value for no ID, -1, nor one of the typed numbers, so an ID that was cleared
        // or cut short cannot pass for the kept one.
        object->setNumericId(12);
        const auto typeId = [&kind](const char* text) {
            return [&kind, text](QDialog& d) {
                d.findChild<QLineEdit*>(QString::fromLatin1(kind.idEdit))->setText(QString::fromLatin1(text));
            };
        };
        // 65535 is the first number past the limit. The last text is too long for any integer type
        // and must be refused as well, not wrapped or clipped into the range.
        for (const char* refused : {"65535", "70000", "12a", "-1", "1234567890123456789012345678901234567890"}) {
            SCOPED_TRACE(std::string(kind.name) + " " + refused);
            EXPECT_FALSE(ok(kind, *object, typeId(refused)));
            // Stops the test here when there is no message, as the next line reads the first one.
            ASSERT_EQ(scripted.messages().size(), 1u);
            EXPECT_EQ(scripted.messages()[0].text, idMessage);
            EXPECT_EQ(object->numericId(), 12);
        }
        // Both ends of the range are accepted, and spaces around the number do not matter. 0 is an
        // ID of its own; an empty field is stored as -1, meaning none.
        for (const auto& [typed, stored] : {std::pair{"65534", 65534}, std::pair{" 0 ", 0}, std::pair{"", -1}}) {
            SCOPED_TRACE(std::string(kind.name) + " " + typed);
            EXPECT_TRUE(ok(kind, *object, typeId(typed)));
            EXPECT_EQ(object->numericId(), stored);
        }
        delete object;
    }
}

// Tests both sides of each limit on the same object: for the LED, 256 characters are refused and
// 255 are stored.
TEST_F(ObjectIdScript, AScriptLongerThanTheRecordHoldsIsRefusedNotCut)
{
    for (const Kind& kind : kinds()) {
        TPanelObject* object = kind.make(page);
        object->setScript("// kept");
        // A comment compiles, so the LED and the Button get as far as storing it.
        const auto comment = [](std::size_t length) { return "//" + std::string(length - 2, 'x'); };
        // Both functions keep their own copy of comment and length, so the step can be used after
        // typeScript has returned.
        const auto typeScript = [comment](std::size_t length) {
            return [comment, length](QDialog& d) {
                d.findChild<QPlainTextEdit*>(QStringLiteral("scriptEdit"))
                    ->setPlainText(QString::fromStdString(comment(length)));
            };
        };
        SCOPED_TRACE(kind.name);
        EXPECT_FALSE(ok(kind, *object, typeScript(kind.maxScript + 1)));
        ASSERT_EQ(scripted.messages().size(), 1u);
        // The message names the typed length and the limit, 256 and 255 for the LED.
        EXPECT_EQ(scripted.messages()[0].text,
                  QStringLiteral("The script holds %1 characters; at most %2 can be stored (a line break counts as 2).")
                      .arg(kind.maxScript + 1)
                      .arg(kind.maxScript));
        EXPECT_EQ(object->script(), "// kept");
        EXPECT_TRUE(ok(kind, *object, typeScript(kind.maxScript)));
        // Compared in full, so a script at the limit that lost its last character would be
        // noticed.
        EXPECT_EQ(object->script(), comment(kind.maxScript));
        delete object;
    }
}

}  // namespace
