/*
 * Holds the grid's settings, rounds coordinates to grid points and paints those points. Snapping
 * and drawing pass the steps through the same check, so the visible points and the snapped
 * positions agree.
 */
#include "studio/document/TGridSettings.h"

#include "studio/document/TColor.h"
#include "studio/document/TSettingsFile.h"

#include <QPainter>
#include <QPolygon>

namespace {

constexpr const char* section = "Grid";

int usableStep(int step)
{
    // The result serves as a divisor in snapValue and drawGrid, so zero and negative steps must be
    // stopped here; 0 and 1 give 16.
    return step < TGridSettings::minimumStep ? TGridSettings::defaultStep : step;
}

int snapValue(int v, int step)
{
    // Adding half a step before the integer division rounds to the nearest multiple: with step 16,
    // 23 gives 16 and 24 gives 32.
    return ((step / 2 + v) / step) * step;
}

}  // namespace

TGridSettings::TGridSettings(const std::string& path)
    : stepX(usableStep(TSettingsFile::readInt(path, section, "X", defaultStep))),
      stepY(usableStep(TSettingsFile::readInt(path, section, "Y", defaultStep))),
      snap(TSettingsFile::readFlag(path, section, "Snap", true)),
      show(TSettingsFile::readFlag(path, section, "Show", true)),
      color(static_cast<std::uint32_t>(TSettingsFile::readInt(path, section, "Color", 0))),
      settingsPath(path)
{
}

void TGridSettings::write() const
{
    TSettingsFile::writeInt(settingsPath, section, "X", stepX);
    TSettingsFile::writeInt(settingsPath, section, "Y", stepY);
    TSettingsFile::writeFlag(settingsPath, section, "Snap", snap);
    TSettingsFile::writeFlag(settingsPath, section, "Show", show);
    TSettingsFile::writeInt(settingsPath, section, "Color", static_cast<int>(color));
}

int TGridSettings::snapX(int x) const
{
    // The step is checked again because stepX is a public field and may have changed since
    // loading.
    return snapping() ? snapValue(x, usableStep(stepX)) : x;
}

int TGridSettings::snapY(int y) const
{
    return snapping() ? snapValue(y, usableStep(stepY)) : y;
}

QPoint TGridSettings::snapPoint(QPoint point) const
{
    return {snapX(point.x()), snapY(point.y())};
}

void TGridSettings::drawGrid(QPainter& painter, QPoint origin, int pageWidth, int pageHeight) const
{
    if (!show)
        return;
    const int x = usableStep(stepX);
    const int y = usableStep(stepY);
    QPolygon points;
    // Both ends count: a width of 100 with step 16 gives columns 0 to 6, the last at 96.
    for (int i = 0; i <= pageWidth / x; ++i)
        for (int j = 0; j <= pageHeight / y; ++j)
            points << origin + QPoint(i * x, j * y);
    painter.save();
    // Width 0 makes a cosmetic pen, one pixel wide at any painter scale.
    painter.setPen(QPen(TColor::toQColor(color), 0));
    painter.drawPoints(points);
    painter.restore();
}
