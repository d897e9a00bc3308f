// Every kind takes the most extreme values a page file, a script, another object or the server
// can hand it, and refreshes, answers and draws without an arithmetic overflow: the sanitizer
// build stops at the first one.
#include "MockDatabaseServer.h"
#include "TTestObject.h"

#include "studio/objects/TStudioKinds.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/bar/TBarIndicator.h"
#include "studio/objects/chart/TLineChart.h"
#include "studio/objects/input/TInputField.h"
#include "studio/objects/numeric/TNumericVariable.h"
#include "studio/objects/slider/TSliderObject.h"

#include <QCoreApplication>
#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

using ::testing::_;
using ::testing::NiceMock;

// Values on both sides of the 16-bit limits and at the ends of int. INT_MIN has no positive
// counterpart in an int, so negating it overflows, while INT_MIN + 1 can still be negated to
// INT_MAX.
constexpr int extremes[] = {INT_MIN, INT_MIN + 1, -65536, -32769, -1, 0, 1, 32767, 65535, 65536, INT_MAX};

// The mock server answers reads from the member value, which its actions reach through this. A
// test changes value and runs a cycle, and the objects that read from the server get the new
// number without the mock being set up again.
class ExtremeValues : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TStudioKinds::registerAll(); }

    ExtremeValues()
    {
        ON_CALL(server, readRegister(_, _, _, _, _)).WillByDefault([this](INT, INT, INT, INT, INT* v) {
            *v = value;
            return S_OK;
        });
        ON_CALL(server, readDoubleRegister(_, _, _, _, _)).WillByDefault([this](INT, INT, INT, INT, INT* v) {
            *v = value;
            return S_OK;
        });
        // Hands over the whole int even for a byte read, so objects also meet numbers that no byte
        // can hold.
        ON_CALL(server, readByte(_, _, _, _)).WillByDefault([this](INT, INT, INT, INT* v) {
            *v = value;
            return S_OK;
        });
        // This and the next two report a valid polled value for whatever address is asked.
        ON_CALL(server, hasValidPolledInt16(_, _, _, _, _)).WillByDefault([](INT, INT, INT, INT, CHAR* v) {
            *v = 1;
            return S_OK;
        });
        ON_CALL(server, hasValidPolledInt32(_, _, _, _, _)).WillByDefault([](INT, INT, INT, INT, CHAR* v) {
            *v = 1;
            return S_OK;
        });
        ON_CALL(server, hasValidPolledByte(_, _, _, _)).WillByDefault([](INT, INT, INT, CHAR* v) {
            *v = 1;
            return S_OK;
        });
        page.setServerForChannel(0, &server);
    }
    // Detaches the server before the members go. The page is declared last and so destroyed first,
    // while the mock and the interaction still exist.
    ~ExtremeValues() override { page.setServerForChannel(0, nullptr); }

    // One of every kind the Insert menu makes, and those whose stored ranges take extremes.
    std::vector<TPanelObject*> everyKind(int range)
    {
        // The caller owns the returned objects and has to delete them.
        std::vector<TPanelObject*> objects;
        for (const TInsertRegistry::Entry& entry : TInsertRegistry::instance().entries())
            objects.push_back(entry.make(&page, QPoint(0, 0)));
        auto* bar = new TBarIndicator(&page, 0, 0);
        TBarFields b = bar->fields();
        b.address = 1;
        // For INT_MAX the lower end is INT_MIN, so the span is 4294967295 and does not fit an int.
        // For 65535 the range runs from -65535 to 65535, a span of 131070.
        b.minimum = range == INT_MAX ? INT_MIN : -range;
        b.maximum = range;
        b.range4to20 = true;
        bar->setFields(b);
        auto* slider = new TSliderObject(&page, 0, 0);
        TSliderFields s = slider->fields();
        s.address = 1;
        s.minimum = b.minimum;
        s.maximum = range;
        s.format = 1;
        s.deadZone = range;
        slider->setFields(s);
        auto* chart = new TLineChart(&page, 0, 0);
        TLineChartFields c = chart->fields();
        // Close to the top of int: adding 2 to this address, or 11 to the local base below, would
        // overflow.
        c.address = INT_MAX - 1;
        c.minimum = b.minimum;
        c.maximum = range;
        c.statistics = true;
        c.localBase = INT_MAX - 10;
        c.referenceColour = 0;
        c.referenceValue = b.minimum;
        // Pairs one division as large as the range with one of 1, the smallest positive step.
        c.xDivision = range;
        c.yDivision = 1;
        chart->setFields(c);
        // 16 formats in three widths give 48 combinations, each with a numeric variable and an
        // input field, 96 objects in all.
        for (std::uint16_t format = 0; format <= 15; ++format)
            for (const char* width : {"", "$typeOverride=\"byte\";", "32"}) {
                auto* numeric = new TNumericVariable(&page, 0, 0);
                TNumericFields n = numeric->numericFields();
                n.address = 1;
                n.format = format;
                // The text "32" is only a marker for the 32-bit case. It is compared as a
                // std::string because == on two char pointers compares addresses and not text.
                n.use32Bit = width == std::string("32");
                // Runs from -1 to 6 and then starts again: format 0 gives -1, format 7 gives 6 and
                // format 8 gives -1.
                n.number.precision = int(format % 8) - 1;
                numeric->setNumericFields(n);
                // The marker must not end up as a script; only the byte override is passed on.
                numeric->setScript(width == std::string("32") ? "" : width);
                objects.push_back(numeric);
                auto* input = new TInputField(&page, 0, 0);
                TInputFields i = input->fields();
                i.format = format;
                i.doubleRegister = n.use32Bit;
                input->setFields(i);
                objects.push_back(input);
            }
        objects.insert(objects.end(), {bar, slider, chart});
        return objects;
    }

    int value = 0;
    NiceMock<MockDatabaseServer> server;
    TScriptedInteraction interaction;
    // Has no parent and is already in test run mode when the objects are created on it.
    TPanelPage page{nullptr, "", TPanelPage::TestRunMode};
};

// Contains no expectations of its own: it passes when every call returns. The trace message is
// output only with a reported failure.
TEST_F(ExtremeValues, EveryKindRefreshesAnswersAndDrawsThem)
{
    auto* source = new TTestObject(&page, "source", 0, 0, 10, 10);
    // The ID by which the numeric variable at the end finds this object, through its datablock 7.
    source->setNumericId(7);
    source->booleans[0] = 1;
    for (int range : {65535, INT_MAX}) {
        std::vector<TPanelObject*> objects = everyKind(range);
        for (int v : extremes) {
            SCOPED_TRACE(testing::Message() << "range " << range << " value " << v);
            value = v;
            // Gives the source the same extreme as the server, so both ways of reading deliver it.
            for (int k : {0, 1, 16, 17})
                source->registers[k] = v;
            for (TPanelObject* object : objects) {
                object->resize(60, 40);
                object->scriptCycle(0, &server, TPanelPage::TestRunMode);
                // Each code is read before it is written, so the read sees what the earlier writes
                // left behind.
                for (int code = 0; code <= 60; ++code) {
                    object->scriptPropertyRead(code);
                    if (code != 27 && code != 10)  // show and enable only hide and disable
                        object->scriptPropertyWrite(code, v);
                }
                // Includes negative indexes and both ends of int, to catch arithmetic done on the
                // index before it is checked.
                for (int k : {INT_MIN, -1, 0, 1, 16, 17, 1024, 1025, 1026, 1027, INT_MAX}) {
                    object->readValueAsInteger(k);
                    object->readValueAsBoolean(k);
                    object->writeValueFromObject(k, v);
                }
                // The second cycle runs on the state left by the property and value writes, and
                // the drawing below then uses the result.
                object->scriptCycle(0, &server, TPanelPage::TestRunMode);
                QImage image(object->size(), QImage::Format_ARGB32);
                object->render(&image);
            }
        }
        // Deleted before the next range builds its own set, so the two sets do not share the page.
        for (TPanelObject* object : objects)
            delete object;
        // Runs events still pending after the deletion, so that any fault in them shows up in this
        // round.
        QCoreApplication::processEvents();
    }
    // Values another object hands over through the Objects area.
    auto* numeric = new TNumericVariable(&page, 0, 0);
    TNumericFields n = numeric->numericFields();
    n.area = PLC_AREA_OBJECTS;
    n.datablock = 7;
    n.address = 0;
    // Each format meets all the extremes with the precision held at 5, which makes 5 * 11 = 55
    // cycles.
    for (std::uint16_t format : {0, 1, 2, 11, 12}) {
        n.format = format;
        n.number.precision = 5;
        numeric->setNumericFields(n);
        for (int v : extremes) {
            // Set before the cycle, which is what fetches the value from the source object.
            source->registers[0] = v;
            numeric->scriptCycle(0, &server, TPanelPage::TestRunMode);
            for (int k : {0, 16, 17})
                numeric->readValueAsInteger(k);
        }
    }
}

}  // namespace
