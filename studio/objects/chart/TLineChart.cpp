/*
 * Draws a curve of PLC registers and keeps statistics over it. scriptCycle() fills samples_ in one
 * of two ways: without logging it reads a row of registers on each call, with logging
 * loggingStep() puts one register's value in at the front whenever the interval has run out. New
 * data leads to a repaint and to computeStatistics(), which can write its results to local
 * registers. Validity is that of the polled variables, so registerPolling() must ask for the same
 * addresses that are read later. Scripts and other objects set the interval, stop, start and clear
 * through the property and register methods.
 */
#include "studio/objects/chart/TLineChart.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "platform/TickCount.h"
#include "studio/document/TColor.h"
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/TVariableFlags.h"
#include "studio/objects/chart/TLineChartSnapshot.h"
#include "studio/objects/chart/TLineGraphWndDlg.h"
#include "studio/script/TScriptSymbol.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace {

// Marks a stored field without a value; orDefault() puts the default in its place, and
// writeRecord() fills the spare words with it.
constexpr std::uint32_t unset = 0x80000000u;
constexpr int protocolRegister = 0xFC01;
constexpr int firstSystemRegister = 0xFC00;
// The row of a value below the minimum, far under the bottom edge; a value above the maximum gets
// -1. A curve that leaves the range thus runs out of the picture instead of along its edge.
constexpr int offBottom = 4095;

std::function<std::uint32_t()>& tickSource()
{
    static std::function<std::uint32_t()> source;
    return source;
}

// A stored value, or its default when the field holds the "unset" word.
std::int32_t orDefault(std::uint32_t stored, std::int32_t fallback)
{
    return stored == unset ? fallback : std::int32_t(stored);
}

// The quoted number of $interval="n"; in tenths of a second as milliseconds; 1000 when the
// quoted text is no number from 0 to 65535; current when there is no such directive.
int intervalDirective(std::string_view script, int current)
{
    constexpr std::string_view key = "$interval=";
    const auto at = script.find(key);
    if (at == std::string_view::npos)
        return current;
    const auto first = at + key.size() + 1;  // past the opening quotation mark
    if (first >= script.size() || script[first] < '0' || script[first] > '9')
        return 1000;
    const auto end = script.find("\";", first);
    if (end == std::string_view::npos)
        return 1000;
    long value = 0;
    for (auto i = first; i < end; ++i) {
        const char c = script[i];
        if (c < '0' || c > '9')
            return 1000;
        value = value * 10 + (c - '0');
        // Tested after each digit, so a long row of digits ends here before value can overflow.
        // "25" passes and gives 2500 ms.
        if (value > TLineChart::maxIntervalTenths)
            return 1000;
    }
    return int(value) * 100;
}

void describe(const TPanelObject& object, TKindRegistry::Fields& out)
{
    const TLineChartFields& f = static_cast<const TLineChart&>(object).fields();
    const auto number = [&](const char* name, std::int64_t v) { out.emplace_back(name, std::to_string(v)); };
    number("area", f.area);
    number("datablock", f.datablock);
    number("address", f.address);
    number("minimum", f.minimum);
    number("maximum", f.maximum);
    number("format", f.format);
    number("samples", f.samples);
    number("x division", f.xDivision);
    number("y division", f.yDivision);
    number("statistics", f.statistics);
    number("local base", f.localBase);
    out.emplace_back("line colour", QString::asprintf("0x%06X", f.lineColour).toStdString());
    number("line width", f.lineWidth);
    number("mirror", f.mirror);
    out.emplace_back("reference colour", f.referenceColour == -1
                                             ? std::string("none")
                                             : QString::asprintf("0x%06X", unsigned(f.referenceColour)).toStdString());
    number("reference value", f.referenceValue);
}

}  // namespace

TLineChart::TLineChart(TPanelPage* page) : TPanelObject(page)
{
    setUp();
}

TLineChart::TLineChart(TPanelPage* page, int x, int y) : TPanelObject(page, "chart", x, y, 201, 131)
{
    TWindowRecord window = windowAttributes();
    window.style = windowStyle;
    setWindowAttributes(window);
    setUp();
}

// The flag word stands before the base record, so it is read first and handed on to the
// constructor that reads the rest.
TLineChart::TLineChart(TPanelStream& stream, TPanelPage* page) : TLineChart(stream, page, stream.readU32()) {}

TLineChart::TLineChart(TPanelStream& s, TPanelPage* page, std::uint32_t flags) : TLineChart(page)
{
    readRecord(s);
    TLineChartFields f;
    // Reads in the order in which writeRecord() writes; a field added to one must be added to the
    // other at the same place.
    f.area = TVariableFlags::area(flags);
    f.datablock = TVariableFlags::datablock(flags, flagHighDatablock, kindByte());
    f.address = std::int32_t(s.readU32());
    f.minimum = std::int32_t(s.readU32());
    f.maximum = std::int32_t(s.readU32());
    f.format = orDefault(s.readU32(), 0);
    f.yDivision = orDefault(s.readU32(), 10000);
    f.samples = orDefault(s.readU32(), 64);
    // Held back because its default is an eighth of the sample count, which is final only after
    // the clamp: 64 samples give 8.
    const std::uint32_t xDivision = s.readU32();
    f.localBase = orDefault(s.readU32(), -1);
    f.lineColour = std::uint32_t(orDefault(s.readU32(), 0x0000FF));
    f.lineWidth = orDefault(s.readU32(), 2);
    f.referenceColour = orDefault(s.readU32(), -1);
    f.referenceValue = std::int32_t(s.readU32());
    for (int i = 0; i < 8; ++i)
        s.readU32();
    f.statistics = s.readU8() != 0;
    f.mirror = s.readU8() != 0;
    f.doubleRegister = s.readU8() != 0;
    for (int i = 0; i < 17; ++i)
        s.readU8();
    // The sample table holds 1024 entries: a file's count outside 2 to 1024 cannot be drawn.
    f.samples = std::clamp(f.samples, 2, TLineChartFields::maxSamples);
    f.xDivision = xDivision == unset ? std::max(1, f.samples / 8) : std::int32_t(xDivision);
    // A failed read leaves the default fields in place.
    if (s.good())
        setFields(f);
    interval_ = 1000;
    applyDirectives();
}

void TLineChart::setUp()
{
    // The table has its full size from the start, whatever the sample count, so a changed count
    // needs no new table and its indexes stay inside.
    samples_.assign(TLineChartFields::maxSamples, {});
    computePreview();
    lastTick_ = now();
    timeLeft_ = 0;
    running_ = true;
    kept_ = {};
    if (page())
        connect(page(), &TPanelPage::modeChanged, this, [this](int mode) {
            if (TPanelPage::isRunning(mode))
                prepareTestRun();
        });
}

void TLineChart::registerKind()
{
    TKindRegistry::instance().add<TLineChart>(kindTag, describe);
    TInsertRegistry::instance().add(insertCommand, [](TPanelPage* page, QPoint at) -> TPanelObject* {
        return new TLineChart(page, at.x(), at.y());
    });
}

void TLineChart::setTickSource(std::function<std::uint32_t()> source)
{
    tickSource() = std::move(source);
}

std::uint32_t TLineChart::now()
{
    const auto& source = tickSource();
    return source ? source() : GetTickCount();
}

void TLineChart::setFields(const TLineChartFields& fields)
{
    fields_ = fields;
    fields_.area &= 0xF;
    fields_.datablock &= 0xFFFF;
    // At least two samples, because xOfSample() and computePreview() divide by the count less one.
    fields_.samples = std::clamp(fields_.samples, 2, TLineChartFields::maxSamples);
    // Datablock 300 is 0x12C, so the kind byte gets 1; the loading constructor passes that byte to
    // TVariableFlags::datablock().
    setKindByte(std::uint8_t(fields_.datablock >> 8));
    computePreview();
    applyDirectives();
    update();
}

void TLineChart::applyDirectives()
{
    // Logging follows the script each time, while the interval keeps its present value when the
    // script has no directive for it, even one written through registerInterval.
    logging_ = script().find("$logging=\"1\";") != std::string::npos;
    interval_ = intervalDirective(script(), interval_);
}

void TLineChart::prepareTestRun()
{
    // The time before the run must not count as elapsed in the first logging step.
    lastTick_ = now();
}

void TLineChart::computePreview()
{
    const int n = fields_.samples;
    preview_.assign(std::size_t(n), 0);
    const double middle = (double(fields_.maximum) + fields_.minimum) / 2;
    const double half = (double(fields_.maximum) - fields_.minimum) / 2;
    for (int i = 0; i < n; ++i) {
        // x falls from 3.14159 to 0.785 and never reaches 0, so the division is defined. The
        // quotient stays within 1 / 0.785 = 1.274, and three quarters of that is 0.955, which
        // keeps the curve inside the range: for 0 to 1000 the last point is 22.
        const double x = 3.14159 - 2.35659 * i / (n - 1);
        const double s = -std::sin(10 * x) / x;
        preview_[std::size_t(i)] = int(std::round(middle + half * 3 / 4 * s));
    }
}

// --- record

void TLineChart::writeRecord(TPanelStream& s) const
{
    s.writeU32(TVariableFlags::pack(fields_.area, fields_.datablock, flagHighDatablock));
    TPanelObject::writeRecord(s);
    for (std::int32_t v : {fields_.address, fields_.minimum, fields_.maximum, fields_.format, fields_.yDivision,
                           fields_.samples, fields_.xDivision, fields_.localBase})
        s.writeU32(std::uint32_t(v));
    s.writeColour(fields_.lineColour);
    s.writeU32(std::uint32_t(fields_.lineWidth));
    s.writeU32(std::uint32_t(fields_.referenceColour));
    s.writeU32(std::uint32_t(fields_.referenceValue));
    // The loading constructor skips these eight words and the last 17 bytes, but they have to be
    // written to keep the record's length.
    for (int i = 0; i < 8; ++i)
        s.writeU32(unset);
    s.writeU8(fields_.statistics ? 1 : 0);
    s.writeU8(fields_.mirror ? 1 : 0);
    s.writeU8(fields_.doubleRegister ? 1 : 0);
    for (int i = 0; i < 7; ++i)
        s.writeU8(0);
    for (int i = 0; i < 10; ++i)
        s.writeU8(1);
}

TPanelObject* TLineChart::clone(int dx, int dy, TPanelPage* page) const
{
    return makeSnapshot()->createObject(dx, dy, page);
}

std::unique_ptr<TObjectSnapshot> TLineChart::makeSnapshot() const
{
    return std::make_unique<TLineChartSnapshot>(*this);
}

void TLineChart::kindCommand(UINT, WPARAM, LPARAM) {}

int TLineChart::openPropertiesDialog()
{
    TLineGraphWndDlg dlg(*this, parentWidget());
    if (dlg.exec() != QDialog::Accepted)
        return 0;
    // paintObject() indexes the preview by the sample count, so it must be rebuilt before the next
    // paint in case the dialog changed that count.
    computePreview();
    applyDirectives();
    update();
    return 1;
}

const char* TLineChart::kindName() const
{
    return "Graph";
}

// --- run time

int TLineChart::registerStep(IDatabaseServer* server)
{
    // S7 addresses bytes: a register takes two.
    return readRegister(server, PLC_AREA_SYSTEM, 0, protocolRegister) == PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP ? 2 : 1;
}

int TLineChart::readSample(IDatabaseServer* server, int address)
{
    int value = readRegister(server, fields_.area, fields_.datablock, address);
    // In a signed format the register value 65436 becomes -100.
    if (fields_.isSigned() && value > 32767)
        value -= 65536;
    return value;
}

void TLineChart::registerPolling(int channel, IDatabaseServer* server)
{
    if (channel < 0 || channel > 7 || channel != this->channel() || !server || fields_.address < 0)
        return;
    const int step = registerStep(server);
    // Logging follows a single register; otherwise each sample has its own. Address 100 with step
    // 2 and 3 samples polls 100, 102 and 104.
    const int count = logging_ ? 1 : addressedSamples(step);
    for (int i = 0; i < count; ++i)
        server->pollAddIntegerVariable(fields_.area, fields_.datablock, fields_.address + i * step,
                                       deviceIdOverride());
}

void TLineChart::scriptCycle(int channel, IDatabaseServer* server, int pageMode)
{
    // Stands before the channel test, so a mode change repaints the chart whatever channel the
    // call is for: the designer shows the preview, other modes the samples.
    if (pageMode != lastPageMode_) {
        update();
        lastPageMode_ = pageMode;
    }
    if (channel != this->channel() || !server)
        return;
    if (logging_) {
        if (pageMode == TPanelPage::DesignerMode)
            lastTick_ = now();
        else
            loggingStep(server, pageMode);
        return;
    }
    if (fields_.address >= 0) {
        const int step = registerStep(server);
        bool changed = false;
        for (int i = 0; i < addressedSamples(step); ++i) {
            TChartStatistics::Sample& sample = samples_[std::size_t(i)];
            const int address = fields_.address + i * step;
            CHAR valid = 0;
            server->hasValidPolledInt16(fields_.area, fields_.datablock, address, deviceIdOverride(), &valid);
            // Validity and value are compared apart: a sample that turns invalid keeps its old
            // value but is drawn as a gap. Only a change costs a repaint and new statistics.
            if (bool(valid) != sample.valid) {
                sample.valid = valid != 0;
                changed = true;
            }
            if (valid) {
                const int value = readSample(server, address);
                if (value != sample.value) {
                    sample.value = value;
                    changed = true;
                }
            }
        }
        if (changed) {
            update();
            computeStatistics();
        }
    }
    runScript(pageMode);
}

int TLineChart::addressedSamples(int step) const
{
    // A stored first address near the top of the number range has fewer registers after it.
    const std::int64_t room = (std::int64_t(std::numeric_limits<int>::max()) - fields_.address) / step + 1;
    // From address 2147483646 with step 1 there is room for 2 registers, so 64 samples shrink to
    // 2. The room is counted in 64 bits because from address 0 it is one more than an int holds.
    return int(std::min<std::int64_t>(fields_.samples, room));
}

void TLineChart::loggingStep(IDatabaseServer* server, int pageMode)
{
    const std::uint32_t tick = now();
    // The unsigned difference survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10 is 32
    // ms. The mask keeps the low 16 bits, so a pause of 70000 ms counts as 4464.
    const int elapsed = int((tick - lastTick_) & 0xFFFF);
    lastTick_ = tick;
    timeLeft_ -= elapsed;
    if (timeLeft_ < 0) {
        // Adding instead of assigning carries the overrun on, so the rhythm does not drift: with
        // an interval of 1000 ms, 10 left and 30 elapsed, 980 remain. A call takes at most one
        // sample, and the time runs on while the chart is stopped.
        timeLeft_ += interval_;
        if (running_ && fields_.address >= 0) {
            // Moves the samples one place towards the old end; the oldest drops out and place 0 is
            // free for the newest. The move starts at the back because the two ranges overlap.
            std::move_backward(samples_.begin(), samples_.begin() + fields_.samples - 1,
                               samples_.begin() + fields_.samples);
            CHAR valid = 0;
            server->hasValidPolledInt16(fields_.area, fields_.datablock, fields_.address, deviceIdOverride(),
                                        &valid);
            // An invalid reading takes a place too, so a failure shows as a gap and the older
            // samples keep their distance in time.
            samples_[0] = {valid != 0, readSample(server, fields_.address)};
            update();
            computeStatistics();
        }
    }
    runScript(pageMode);
}

void TLineChart::computeStatistics()
{
    if (!fields_.statistics)
        return;
    kept_ = TChartStatistics::compute(samples_, fields_.samples, fields_.minimum, fields_.maximum);
    const int base = fields_.localBase;
    if (base < 0)
        return;
    const bool signedFormat = fields_.isSigned();
    // In a signed format -5 goes out as 65531, and the maximum of -32768 that stands while nothing
    // counts goes out as 32768.
    const auto reg = [&](int v) { return signedFormat ? TChartStatistics::asRegister(v) : v; };
    // Results are ignored: a refused statistics register must not stop the chart.
    const std::pair<int, int> writes[] = {
        {offsetMinimum, reg(kept_.minimum)},
        {offsetMaximum, reg(kept_.maximum)},
        {offsetAverage, reg(kept_.average)},
        {offsetDeviation, TChartStatistics::saturated(kept_.standardDeviation)},
        {offsetVariation, int(kept_.variation)},
        {offsetSpan, kept_.span},
        {offsetCount, kept_.count},
        {offsetFirstDifference, kept_.firstDifference},
        {offsetLastDifference, kept_.lastDifference},
    };
    // A stored base near the top of the number range has no registers after it.
    for (const auto& [offset, value] : writes)
        if (base <= std::numeric_limits<int>::max() - offset)
            writeRegister(value, PLC_AREA_LOCAL, 0, base + offset, WriteReport::silent);
}

void TLineChart::clearSamples()
{
    // The values stay, so intValue still gives the last one, and the statistics stand until they
    // are next computed. Without logging the next cycle marks the samples valid again where the
    // server has valid data.
    for (TChartStatistics::Sample& sample : samples_)
        sample.valid = false;
    update();
}

int TLineChart::readValueAsBoolean(int k)
{
    return k >= registerInterval && k <= registerClear ? 1 : 0;
}

int TLineChart::readValueAsInteger(int k)
{
    if (k == registerInterval)
        return interval_ / 100;
    if (k == registerRunning)
        return running_ ? 1 : 0;
    return 0;
}

int TLineChart::writeValueFromObject(int k, int value)
{
    switch (k) {
    case registerInterval:
        // In tenths of a second, as the directive gives it, and no longer than the directive can.
        if (value > 0) {
            interval_ = std::min(value, maxIntervalTenths) * 100;
            // A wait already begun is cut to the new length; after a change from 60 s to 1 s the
            // next sample could otherwise take up to a minute.
            timeLeft_ = std::min(timeLeft_, interval_);
        }
        return 1;
    case registerRunning:
        running_ = value != 0;
        return 1;
    case registerClear:
        // Acts only while logging and on any value, unlike the reset property, which clears in
        // either mode but needs a nonzero value.
        if (logging_)
            clearSamples();
        return 1;
    default:
        return 0;
    }
}

int TLineChart::scriptPropertyRead(int code)
{
    switch (code) {
    case keyword_intValue:
        // The newest sample when logging, otherwise the one at the first address; valid or not.
        return samples_[0].value;
    case keyword_statIntCount:
        return kept_.count;
    case keyword_statIntAverage:
        return kept_.average;
    case keyword_statIntMax:
        return kept_.maximum;
    case keyword_statIntMin:
        return kept_.minimum;
    default:
        return TPanelObject::scriptPropertyRead(code);
    }
}

int TLineChart::scriptPropertyWrite(int code, int value)
{
    switch (code) {
    case keyword_reset:
        if (value)
            clearSamples();
        return 1;
    case keyword_start:
        if (value)
            running_ = true;
        return 1;
    case keyword_stop:
        if (value)
            running_ = false;
        return 1;
    default:
        return TPanelObject::scriptPropertyWrite(code, value);
    }
}

LRESULT TLineChart::windowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    using namespace TWindowMessage;
    const int a = fields_.area;
    switch (message) {
    case RunTimeTick:
        return 0;
    case UsesChannel:
        if (fields_.address < 0 || a == PLC_AREA_SYSTEM || a == PLC_AREA_LOCAL || a == PLC_AREA_CONST ||
            a == PLC_AREA_OBJECTS)
            return 0;
        return int(wParam) == channel() ? 1 : 0;
    case UsesAreaOnChannel:
        if (fields_.address < 0 || int(wParam) != channel() || int(lParam) != a)
            return 0;
        // Registers from 0xFC00 up do not count as use of the register area.
        return a == PLC_AREA_REGISTER && fields_.address >= firstSystemRegister ? 0 : 1;
    default:
        return TPanelObject::windowMessage(message, wParam, lParam);
    }
}

// --- drawing

int TLineChart::xOfSample(int index, int width) const
{
    // Width 201 and 64 samples put index 0 at 0, index 32 at 101 and index 63 at 200; mirrored,
    // index 32 lies at 99.
    const int x = int(std::int64_t(width - 1) * index / (fields_.samples - 1));
    return fields_.mirror ? (width - 1) - x : x;
}

int TLineChart::yOfValue(std::int64_t value, int height) const
{
    if (value < fields_.minimum)
        return offBottom;
    if (value > fields_.maximum)
        return -1;
    // A range of one value has nothing to divide: it lies on the bottom row.
    const std::int64_t range = std::int64_t(fields_.maximum) - fields_.minimum;
    if (range <= 0)
        return height - 1;
    // Rows count from the top: for a range of 0 to 100 and a height of 131, value 25 lies at 130 -
    // 32 = 98.
    return int((height - 1) - (value - fields_.minimum) * (height - 1) / range);
}

void TLineChart::paintObject(QPainter& painter)
{
    const int r = width(), b = height(), h = height();
    const int n = fields_.samples;
    // A division of 0 switches off the whole grid, horizontal lines included. The two bounds end
    // the loop for either sign of the division, and the 64-bit index cannot overflow with a large
    // one.
    if (fields_.xDivision != 0) {
        painter.setPen(QPen(QColor(192, 192, 192), 1));
        for (std::int64_t i = 0; i <= std::int64_t(n) * 2 && i >= -std::int64_t(n) * 2; i += fields_.xDivision) {
            const int x = xOfSample(int(i), r);
            if (x < 0 || x > r)
                break;
            painter.drawLine(x, 0, x, b);
        }
        if (fields_.yDivision > 0) {
            const std::int64_t step = fields_.yDivision;
            // A 16-bit range has at most 65536 lines; a wider stored range is not drawn further.
            int lines = 0;
            // Starts at a multiple of the step. The remainder takes the sign of the minimum: with
            // step 100 a minimum of 250 starts at 200, which is below the range and gets no line,
            // and -250 starts at -200.
            for (std::int64_t v = fields_.minimum - fields_.minimum % step; v <= fields_.maximum && lines < 65536;
                 v += step, ++lines) {
                const int y = yOfValue(v, h);
                if (y >= 0 && y < b)
                    painter.drawLine(0, y, r, y);
            }
        }
    }
    if (fields_.referenceColour != -1 && fields_.referenceValue != TLineChartFields::none) {
        painter.setPen(QPen(TColor::toQColor(std::uint32_t(fields_.referenceColour)), 1));
        // A reference value outside the range gets a row outside the chart, so its line is not
        // seen.
        const int y = yOfValue(fields_.referenceValue, h);
        painter.drawLine(0, y, r, y);
    }
    painter.setPen(QPen(Qt::black, 3));
    const int axisX = fields_.mirror ? r - 1 : 0;
    painter.drawLine(axisX, 0, axisX, b);
    painter.drawLine(0, b - 1, r, b - 1);

    // A sample that is missing leaves a gap: drawn as a value it would look like the PLC's.
    const bool designer = pageMode() == TPanelPage::DesignerMode;
    const QPen pen(TColor::toQColor(fields_.lineColour), std::max(0, fields_.lineWidth));
    QPen dot = pen;
    dot.setCapStyle(Qt::RoundCap);
    QPolygon run;
    // Draws the points gathered since the last gap and empties the run. An empty run draws
    // nothing, so several gaps in a row need no test.
    const auto drawRun = [&] {
        // A sample between two gaps is a dot of the line's width.
        painter.setPen(run.size() == 1 ? dot : pen);
        if (run.size() == 1)
            painter.drawPoint(run[0]);
        else if (run.size() > 1)
            painter.drawPolyline(run);
        run.clear();
    };
    for (int i = 0; i < n; ++i) {
        const TChartStatistics::Sample& sample = samples_[std::size_t(i)];
        if (!designer && !sample.valid) {
            drawRun();
            continue;
        }
        const std::int64_t v = designer ? preview_[std::size_t(i)] : sample.value;
        run << QPoint(xOfSample(i, r), yOfValue(v, h));
    }
    // The last run has no gap after it that would draw it.
    drawRun();
}
