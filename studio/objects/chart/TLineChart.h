#pragma once
// A polyline of up to 1024 integer samples between a minimum and a maximum, over an optional
// grid and reference line. Array mode reads N consecutive registers every cycle; logging mode
// ($logging="1"; in the script) samples one register every interval ($interval="n"; in tenths of
// a second) and scrolls the history, newest first. Statistics over the shown samples are kept
// for scripts and written to Local registers. The designer shows a fixed preview curve.
#include "studio/objects/TPanelObject.h"
#include "studio/objects/chart/TChartStatistics.h"
#include "studio/objects/chart/TLineChartFields.h"

#include <cstdint>
#include <functional>
#include <vector>

class TLineChart : public TPanelObject {
    Q_OBJECT
public:
    static constexpr std::uint16_t kindTag = 319;
    static constexpr int insertCommand = 318;
    static constexpr std::uint32_t flagHighDatablock = 0x1;
    // Child, visible, clip siblings.
    static constexpr std::uint32_t windowStyle = 0x54000000;
    // Registers other objects read and write through the Objects area.
    static constexpr int registerInterval = 1024;
    static constexpr int registerRunning = 1026;
    static constexpr int registerClear = 1027;
    // The longest logging interval, in tenths of a second.
    static constexpr int maxIntervalTenths = 65535;
    // Statistics registers, relative to the local base address.
    enum StatisticsOffset {
        offsetCount = 0,
        offsetMinimum = 20,
        offsetMaximum = 22,
        offsetSpan = 24,
        offsetAverage = 26,
        offsetDeviation = 30,
        offsetVariation = 34,
        offsetFirstDifference = 50,
        offsetLastDifference = 52,
    };

    // A new chart named "chart", 201 x 131 pixels at x, y of the page.
    TLineChart(TPanelPage* page, int x, int y);
    TLineChart(TPanelStream& stream, TPanelPage* page);

    // Adds the kind to the page file's registry and its Insert command.
    static void registerKind();
    // The logging clock reads its milliseconds here; tests set their own (empty: the real one).
    static void setTickSource(std::function<std::uint32_t()> source);

    const TLineChartFields& fields() const { return fields_; }
    // Takes every field, recomputes the preview, applies the directives and repaints.
    void setFields(const TLineChartFields& fields);
    // The script's logging directives; called after reading, after the dialog and at set-up.
    void applyDirectives();
    // The logging clock starts again; the test run calls it at its start.
    void prepareTestRun();

    bool loggingMode() const { return logging_; }
    int loggingInterval() const { return interval_; }  // milliseconds
    bool loggingRunning() const { return running_; }
    const std::vector<TChartStatistics::Sample>& samples() const { return samples_; }
    const std::vector<int>& previewCurve() const { return preview_; }
    const TChartStatistics& statistics() const { return kept_; }
    // The pixel row of a value in a client area of the given height.
    int yOfValue(std::int64_t value, int height) const;
    int xOfSample(int index, int width) const;

    TPanelObject* clone(int dx, int dy, TPanelPage* page) const override;
    std::unique_ptr<TObjectSnapshot> makeSnapshot() const override;
    void kindCommand(UINT message, WPARAM wParam, LPARAM lParam) override;
    int openPropertiesDialog() override;
    void writeRecord(TPanelStream& stream) const override;
    const char* kindName() const override;
    void registerPolling(int channel, IDatabaseServer* server) override;
    void scriptCycle(int channel, IDatabaseServer* server, int pageMode) override;
    int readValueAsBoolean(int k) override;
    int readValueAsInteger(int k) override;
    int scriptPropertyRead(int code) override;
    int scriptPropertyWrite(int code, int value) override;
    int writeValueFromObject(int k, int value) override;

protected:
    LRESULT windowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void paintObject(QPainter& painter) override;

private:
    TLineChart(TPanelStream& stream, TPanelPage* page, std::uint32_t flags);
    explicit TLineChart(TPanelPage* page);
    void setUp();
    void computePreview();
    int registerStep(IDatabaseServer* server);
    // The samples of array mode whose register address exists.
    int addressedSamples(int step) const;
    int readSample(IDatabaseServer* server, int address);
    void loggingStep(IDatabaseServer* server, int pageMode);
    void computeStatistics();
    void clearSamples();
    static std::uint32_t now();

    TLineChartFields fields_;
    bool logging_ = false;
    int interval_ = 1000;
    std::vector<TChartStatistics::Sample> samples_;
    std::vector<int> preview_;
    bool running_ = true;
    int timeLeft_ = 0;
    std::uint32_t lastTick_ = 0;
    TChartStatistics kept_;
    int lastPageMode_ = -1;
};
