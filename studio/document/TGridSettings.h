#pragma once
// The editor's grid: steps, snapping, showing and colour, kept in the "Grid" section of the
// settings file. One instance for the whole program.
#include <QPoint>

#include <cstdint>
#include <string>

class QPainter;

class TGridSettings {
public:
    static constexpr int defaultStep = 16;
    // Steps below this cannot come from the Grid dialog; read from a hand-edited file they
    // give the default step, so snapping never divides by zero.
    static constexpr int minimumStep = 2;

    // Defaults, no file.
    TGridSettings() = default;
    // Reads the section; a missing file or key gives the default.
    explicit TGridSettings(const std::string& settingsPath);
    // Writes all five keys, also those that did not change.
    void write() const;

    int stepX = defaultStep;
    int stepY = defaultStep;
    bool snap = true;
    bool show = true;
    std::uint32_t color = 0;  // 0x00bbggrr
    std::string settingsPath;

    // Snapping applies only when both Snap and Show are on.
    QPoint snapPoint(QPoint point) const;
    int snapX(int x) const;
    int snapY(int y) const;
    // Single pixels at every grid point of the page area, whose top-left corner is at origin.
    // The caller decides whether the grid belongs on the page (designer mode, unprotected).
    void drawGrid(QPainter& painter, QPoint origin, int pageWidth, int pageHeight) const;

private:
    bool snapping() const { return snap && show; }
};
