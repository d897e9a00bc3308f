/*
 * Plays a Windows metafile from memory onto a QPainter by giving libwmf a table of drawing
 * functions. play creates the decoder, which calls installDevice to hook in the table, then scans
 * the data for its bounds and plays it. While it plays, libwmf calls the draw functions, which
 * reach the painter through the device pointer stored in the decoder. Bitmaps made by bmpRead are
 * recorded in that device, and other functions use a bitmap only if it is found there. What is
 * left of them is freed before the decoder is destroyed.
 */
#include "studio/objects/picture/TMetafileDevice.h"

#include "studio/objects/picture/TBitmapRenderer.h"

#include <libwmf/api.h>
#include <libwmf/defs.h>
#include <libwmf/ipa.h>
#include <libwmf/macro.h>

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainterPath>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <set>

namespace {

// Lives on the stack of play, so neither it nor a pointer to it may be used after play returns.
struct Device {
    QPainter* painter = nullptr;
    std::set<QImage*> bitmaps;  // decoded by the decoder's bitmap reads, freed at the end at the latest
};

// What the decoder keeps of us: one pointer, in memory it owns.
struct DeviceHandle {
    // Null from installDevice until play sets it; a draw function called before that would
    // dereference null.
    Device* device;
};

Device& deviceOf(wmfAPI* api)
{
    return *static_cast<DeviceHandle*>(api->device_data)->device;
}

QPainter& painterOf(wmfAPI* api)
{
    return *deviceOf(api).painter;
}

QColor colour(const wmfRGB& rgb)
{
    return QColor(rgb.r, rgb.g, rgb.b);
}

QPointF point(const wmfD_Coord& c)
{
    return QPointF(c.x, c.y);
}

// Metafile corners can come in any order: (10,10) and (2,4) give a box at (2,4) that is 8 wide and
// 6 high.
QRectF box(const wmfD_Coord& tl, const wmfD_Coord& br)
{
    return QRectF(point(tl), point(br)).normalized();
}

// Width, dash style, caps and joins are packed into the pen's style word, and the macros take them
// apart. Styles without a case here stay solid.
QPen penOf(wmfDC* dc)
{
    const wmfPen* pen = dc->pen;
    if (!pen || WMF_PEN_STYLE(pen) == PS_NULL)
        return Qt::NoPen;
    QPen result(colour(pen->lopnColor));
    // A pen has a width per axis while Qt has one, so the larger counts: 3 by 1 draws 3 wide. An
    // unusable width becomes a cosmetic pen of width 0, which stays one pixel wide whatever the
    // painter's scale.
    const double width = std::max(pen->width, pen->height);
    // A zero width is the thinnest line the device has; nonsense widths draw that too.
    const bool usable = std::isfinite(width) && width > 0 && width < 1e6;
    result.setWidthF(usable ? width : 0);
    result.setCosmetic(!usable);
    switch (WMF_PEN_STYLE(pen)) {
    case PS_DASH: result.setStyle(Qt::DashLine); break;
    case PS_DOT: result.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: result.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: result.setStyle(Qt::DashDotDotLine); break;
    default: break;
    }
    switch (WMF_PEN_ENDCAP(pen)) {
    case PS_ENDCAP_SQUARE: result.setCapStyle(Qt::SquareCap); break;
    case PS_ENDCAP_FLAT: result.setCapStyle(Qt::FlatCap); break;
    default: result.setCapStyle(Qt::RoundCap); break;
    }
    switch (WMF_PEN_JOIN(pen)) {
    case PS_JOIN_BEVEL: result.setJoinStyle(Qt::BevelJoin); break;
    case PS_JOIN_MITER: result.setJoinStyle(Qt::MiterJoin); break;
    default: result.setJoinStyle(Qt::RoundJoin); break;
    }
    return result;
}

QBrush brushOf(wmfAPI* api, wmfDC* dc)
{
    const wmfBrush* brush = dc->brush;
    if (!brush)
        return Qt::NoBrush;
    switch (brush->lbStyle) {
    case BS_NULL:
        return Qt::NoBrush;
    case BS_HATCHED: {
        // The order follows the Windows hatch codes 0 to 5, which serve as the index. A larger
        // code fills solid instead of reading past the table.
        static constexpr Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                     Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        const Qt::BrushStyle style = brush->lbHatch < 6 ? hatches[brush->lbHatch] : Qt::SolidPattern;
        return QBrush(colour(brush->lbColor), style);
    }
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
    case BS_PATTERN8X8:
    case BS_DIBPATTERN8X8:
        // The set lookup compares addresses without touching the image, so a pointer that bmpRead
        // did not record, or that was freed since, is not followed. The plain brush colour is used
        // instead.
        if (brush->bmp.data && deviceOf(api).bitmaps.count(static_cast<QImage*>(brush->bmp.data)))
            return QBrush(*static_cast<QImage*>(brush->bmp.data));
        return QBrush(colour(brush->lbColor));
    default:
        return QBrush(colour(brush->lbColor));
    }
}

// Sets pen, brush and background together, so a shape does not inherit them from the one before.
// Open lines pass false for fill, as Qt would otherwise keep the previous brush.
void useDc(wmfAPI* api, wmfDC* dc, bool fill)
{
    QPainter& p = painterOf(api);
    p.setPen(penOf(dc));
    p.setBrush(fill ? brushOf(api, dc) : Qt::NoBrush);
    // Hatch gaps show the background colour only on an opaque background.
    p.setBackgroundMode(dc->bgmode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    p.setBackground(colour(dc->bgcolor));
}

// Qt angle in degrees of a point given relative to the ellipse centre (y grows downwards).
double angleOf(const wmfD_Coord& c)
{
    // The minus turns the downward y axis around: (5,0) gives 0 degrees and (0,-5), above the
    // centre, gives 90. Results lie between -180 and 180.
    return std::atan2(-double(c.y), double(c.x)) * 180.0 / M_PI;
}

enum class ArcKind { Arc, Pie, Chord };

// Guards the angle and box calculations, since rounding a NaN to an integer has no defined result.
bool finite(const wmfDrawArc_t* arc)
{
    for (const wmfD_Coord& c : {arc->TL, arc->BR, arc->start, arc->end})
        if (!std::isfinite(c.x) || !std::isfinite(c.y))
            return false;
    return true;
}

void drawArc(wmfAPI* api, wmfDrawArc_t* arc, ArcKind kind)
{
    if (!finite(arc))
        return;
    QPainter& p = painterOf(api);
    const QRectF r = box(arc->TL, arc->BR);
    // Start and end need not lie on the ellipse; just their direction from the centre counts. A
    // start of 90 and an end of 0 give a span of -90, which the loop turns into 270. The
    // difference is never below -360, so the loop ends after two rounds at most.
    double start = angleOf(arc->start);
    double span = angleOf(arc->end) - start;
    // Arcs run counter-clockwise from start to end; equal ends make a whole ellipse.
    while (span <= 0)
        span += 360;
    useDc(api, arc->dc, kind != ArcKind::Arc);
    // Qt takes angles in sixteenths of a degree, so 90 degrees become 1440.
    const int a = int(std::lround(start * 16)), s = int(std::lround(span * 16));
    switch (kind) {
    case ArcKind::Arc: p.drawArc(r, a, s); break;
    case ArcKind::Pie: p.drawPie(r, a, s); break;
    case ArcKind::Chord: p.drawChord(r, a, s); break;
    }
}

// pts is not checked here; callers test it for null first.
QPolygonF polygonOf(const wmfD_Coord* pts, unsigned count)
{
    QPolygonF polygon;
    polygon.reserve(int(count));
    for (unsigned i = 0; i < count; ++i)
        polygon << point(pts[i]);
    return polygon;
}

Qt::FillRule fillRuleOf(wmfDC* dc)
{
    return dc->polyfillmode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
}

// --- the device's entries

void deviceNothing(wmfAPI*) {}

void floodFill(wmfAPI*, wmfFlood_t*) {}  // needs the device's pixels, which a recording has not

void drawPixel(wmfAPI* api, wmfDrawPixel_t* px)
{
    // A metafile pixel covers pixel_width by pixel_height in painter units, so it is filled as a
    // small rectangle.
    painterOf(api).fillRect(QRectF(point(px->pt), QSizeF(px->pixel_width, px->pixel_height)), colour(px->color));
}

void drawPie(wmfAPI* api, wmfDrawArc_t* arc) { drawArc(api, arc, ArcKind::Pie); }
void drawChord(wmfAPI* api, wmfDrawArc_t* arc) { drawArc(api, arc, ArcKind::Chord); }
void drawArcOnly(wmfAPI* api, wmfDrawArc_t* arc) { drawArc(api, arc, ArcKind::Arc); }

void drawEllipse(wmfAPI* api, wmfDrawArc_t* arc)
{
    if (!finite(arc))
        return;
    QPainter& p = painterOf(api);
    useDc(api, arc->dc, true);
    p.drawEllipse(box(arc->TL, arc->BR));
}

void drawLine(wmfAPI* api, wmfDrawLine_t* line)
{
    QPainter& p = painterOf(api);
    useDc(api, line->dc, false);
    p.drawLine(point(line->from), point(line->to));
}

void polyLine(wmfAPI* api, wmfPolyLine_t* poly)
{
    // A single point makes no line, and a null array must not reach polygonOf.
    if (!poly->pt || poly->count < 2)
        return;
    QPainter& p = painterOf(api);
    useDc(api, poly->dc, false);
    p.drawPolyline(polygonOf(poly->pt, poly->count));
}

void drawPolygon(wmfAPI* api, wmfPolyLine_t* poly)
{
    if (!poly->pt || poly->count < 2)
        return;
    QPainter& p = painterOf(api);
    useDc(api, poly->dc, true);
    p.drawPolygon(polygonOf(poly->pt, poly->count), fillRuleOf(poly->dc));
}

void drawPolyPolygon(wmfAPI* api, wmfPolyPoly_t* poly)
{
    if (!poly->pt || !poly->count)
        return;
    // All polygons go into one path so that the fill rule works across them: with the odd-even
    // rule, a ring inside another leaves a hole. Drawn one by one, the inner one would be filled
    // as well.
    QPainterPath path;
    path.setFillRule(fillRuleOf(poly->dc));
    for (unsigned i = 0; i < poly->npoly; ++i) {
        // A part that is missing or has fewer than two points is skipped without dropping the
        // rest. closeSubpath adds the edge back to the first point, which addPolygon leaves open.
        if (poly->pt[i] && poly->count[i] >= 2) {
            path.addPolygon(polygonOf(poly->pt[i], poly->count[i]));
            path.closeSubpath();
        }
    }
    QPainter& p = painterOf(api);
    useDc(api, poly->dc, true);
    p.drawPath(path);
}

void drawRectangle(wmfAPI* api, wmfDrawRectangle_t* rect)
{
    QPainter& p = painterOf(api);
    useDc(api, rect->dc, true);
    const QRectF r = box(rect->TL, rect->BR);
    // Width and height here are those of the corner ellipse, and Qt wants radii: a width of 20
    // gives a radius of 10.
    if (rect->width > 0 || rect->height > 0)
        p.drawRoundedRect(r, rect->width / 2, rect->height / 2);
    else
        p.drawRect(r);
}

void ropDraw(wmfAPI* api, wmfROP_Draw_t* rop)
{
    QPainter& p = painterOf(api);
    const QRectF r = box(rop->TL, rop->BR);
    // The operations handled here depend on the source colour or brush alone.
    switch (rop->ROP) {
    case BLACKNESS: p.fillRect(r, Qt::black); break;
    case WHITENESS: p.fillRect(r, Qt::white); break;
    case PATCOPY: p.fillRect(r, brushOf(api, rop->dc)); break;
    default: break;  // raster operations on the destination need its pixels
    }
}

// A device-independent bitmap as the decoder hands it: header and bits without a file header.
void bmpRead(wmfAPI* api, wmfBMP_Read_t* read)
{
    // The result is cleared first, so each early return leaves null data, which bmpDraw skips and
    // brushOf replaces with the plain colour.
    read->bmp.data = nullptr;
    read->bmp.width = 0;
    read->bmp.height = 0;
    // 40 bytes is the size of the standard info header and covers all the fixed offsets read
    // below. The upper limit of 64 MiB keeps the later cast of the length to int in range.
    if (!read->buffer || read->length < 40 || read->length > 64 * 1024 * 1024)
        return;
    const std::int32_t width = qFromLittleEndian<std::int32_t>(read->buffer + 4);
    const std::int32_t height = qFromLittleEndian<std::int32_t>(read->buffer + 8);
    // A negative height marks rows stored from the top down, so its absolute value counts. It is
    // taken in 64 bits because the smallest 32-bit number has no positive counterpart in 32 bits.
    const qint64 pixels = qint64(std::abs(qint64(width))) * std::abs(qint64(height));
    if (width <= 0 || height == 0 || pixels > TBitmapRenderer::maxPixels)
        return;
    // The image reader takes the bitmap with the file header put in front.
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    qToLittleEndian<std::uint32_t>(std::uint32_t(14 + read->length), file.data() + 2);
    const std::uint32_t headerSize = qFromLittleEndian<std::uint32_t>(read->buffer);
    const std::uint16_t bitCount = qFromLittleEndian<std::uint16_t>(read->buffer + 14);
    // Zero means the full palette for the depth: with 8 bits, 1 << 8 gives 256 entries. Deeper
    // bitmaps keep 0, and the test on bitCount also keeps the shift small.
    std::uint32_t colours = read->length >= 36 ? qFromLittleEndian<std::uint32_t>(read->buffer + 32) : 0;
    if (colours == 0 && bitCount <= 8)
        colours = 1u << bitCount;
    // The pixels start after file header, info header and palette: 14 + 40 + 4 * 256 = 1078 for a
    // full 8-bit palette, 14 + 40 = 54 for 24 bits without one. The two caps hold the sum at 2062
    // or less, so it cannot overflow.
    const std::uint32_t bitsOffset = 14 + std::min<std::uint32_t>(headerSize, 1024) + 4 * std::min<std::uint32_t>(colours, 256);
    // An offset at or past the end leaves no pixel data to read.
    if (bitsOffset >= 14 + std::uint64_t(read->length))
        return;
    qToLittleEndian<std::uint32_t>(bitsOffset, file.data() + 10);
    file.append(reinterpret_cast<const char*>(read->buffer), int(read->length));
    QBuffer buffer(&file);
    QImageReader reader(&buffer, "BMP");
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return;
    // The image needs a fixed address on the heap because libwmf keeps the bare pointer. The set
    // in the device owns it until bmpFree or the end of play deletes it.
    auto* held = new QImage(std::move(image));
    deviceOf(api).bitmaps.insert(held);
    read->bmp.data = held;
    read->bmp.width = std::uint16_t(held->width());
    read->bmp.height = std::uint16_t(held->height());
}

void bmpFree(wmfAPI* api, wmfBMP* bmp)
{
    auto* image = static_cast<QImage*>(bmp->data);
    // erase returns 1 only for an image still recorded, so a second free of the same pointer
    // deletes nothing.
    if (image && deviceOf(api).bitmaps.erase(image))
        delete image;
    bmp->data = nullptr;
}

void bmpDraw(wmfAPI* api, wmfBMP_Draw_t* draw)
{
    // The same lookup as in brushOf: the pointer is followed only while the device still records
    // it.
    const auto* image = static_cast<const QImage*>(draw->bmp.data);
    if (!image || !deviceOf(api).bitmaps.count(const_cast<QImage*>(image)))
        return;
    // The crop rectangle counts rows from the bottom, as the bitmap's rows are stored.
    const QRect source(draw->crop.x, image->height() - draw->crop.y - draw->crop.h, draw->crop.w, draw->crop.h);
    // In an image 100 rows high, a crop at y 0 with height 30 takes the source rows from 70 on.
    // The target has the crop's size times the size of one metafile pixel.
    const QRectF target(point(draw->pt), QSizeF(draw->crop.w * draw->pixel_width, draw->crop.h * draw->pixel_height));
    painterOf(api).drawImage(target, *image, source);
}

void drawText(wmfAPI* api, wmfDrawText_t* text)
{
    if (!text->str || !*text->str || text->font_height <= 0)
        return;
    QPainter& p = painterOf(api);
    wmfDC* dc = text->dc;
    QFont font;
    if (dc->font) {
        if (dc->font->lfFaceName)
            font.setFamily(QString::fromLatin1(dc->font->lfFaceName));
        font.setWeight(dc->font->lfWeight >= 600 ? QFont::Bold : QFont::Normal);
        font.setItalic(dc->font->lfItalic != 0);
        font.setUnderline(dc->font->lfUnderline != 0);
        font.setStrikeOut(dc->font->lfStrikeOut != 0);
    }
    // Fonts are made at a fixed size and scaled, so any height draws the same shape.
    constexpr double base = 100.0;
    font.setPixelSize(int(base));
    // A height of 12 gives a scale of 0.12 on the font of 100 pixels.
    const double scale = text->font_height / base;
    const QString string = QString::fromLatin1(text->str);
    // The painter is moved, turned and scaled in that order, so the text turns about its own start
    // point and can be drawn at (0,0), the left end of the baseline. The saved state undoes all
    // this for the next call.
    p.save();
    p.translate(point(text->pt));
    // Escapement counts tenths of a degree counter-clockwise, while Qt turns clockwise for
    // positive angles: 900 becomes -90.
    if (dc->font && dc->font->lfEscapement)
        p.rotate(-dc->font->lfEscapement / 10.0);
    p.scale(scale * (text->font_ratio > 0 ? text->font_ratio : 1.0) / 1.0, scale);
    p.setFont(font);
    if (dc->bgmode == OPAQUE) {
        // The background box starts one ascent above the baseline, because the text is drawn with
        // its baseline at y 0. It is filled before the text so as not to cover it.
        const QFontMetricsF metrics(font);
        p.fillRect(QRectF(0, -metrics.ascent(), metrics.horizontalAdvance(string), metrics.height()),
                   colour(dc->bgcolor));
    }
    p.setPen(colour(dc->textcolor));
    p.drawText(QPointF(0, 0), string);
    p.restore();
}

void udataNothing(wmfAPI*, wmfUserData_t*) {}

QRegion regionOf(wmfPolyRectangle_t* rects)
{
    QRegion region;
    // Missing arrays end the loop at once and give an empty region. QRegion holds whole numbers,
    // so each box is rounded outwards and the clip does not cut off partly covered pixels.
    for (unsigned i = 0; rects->TL && rects->BR && i < rects->count; ++i)
        region += box(rects->TL[i], rects->BR[i]).toAlignedRect();
    return region;
}

void regionPaint(wmfAPI* api, wmfPolyRectangle_t* rects)
{
    QPainter& p = painterOf(api);
    // fillRect takes the brush directly, so pen and background mode are left alone and no outline
    // appears.
    for (unsigned i = 0; rects->TL && rects->BR && i < rects->count; ++i)
        p.fillRect(box(rects->TL[i], rects->BR[i]), brushOf(api, rects->dc));
}

void regionFrame(wmfAPI* api, wmfPolyRectangle_t* rects)
{
    QPainter& p = painterOf(api);
    const QBrush brush = brushOf(api, rects->dc);
    const double w = rects->width, h = rects->height;
    // The frame is four strips inside the box: top and bottom are h thick, left and right w thick.
    // They overlap at the corners.
    for (unsigned i = 0; rects->TL && rects->BR && i < rects->count; ++i) {
        const QRectF r = box(rects->TL[i], rects->BR[i]);
        p.fillRect(QRectF(r.left(), r.top(), r.width(), h), brush);
        p.fillRect(QRectF(r.left(), r.bottom() - h, r.width(), h), brush);
        p.fillRect(QRectF(r.left(), r.top(), w, r.height()), brush);
        p.fillRect(QRectF(r.right() - w, r.top(), w, r.height()), brush);
    }
}

void regionClip(wmfAPI* api, wmfPolyRectangle_t* rects)
{
    QPainter& p = painterOf(api);
    // An empty list means no clipping at all, not an empty clip that would hide everything.
    // Otherwise the new region replaces the old one.
    if (rects->count == 0)
        p.setClipping(false);
    else
        p.setClipRegion(regionOf(rects));
}

// Text widths for the decoder's layout, in points of a one-point font.
float stringWidth(wmfAPI*, wmfFont* font, char* str)
{
    if (!str)
        return 0;
    QFont f;
    if (font && font->lfFaceName)
        f.setFamily(QString::fromLatin1(font->lfFaceName));
    // Measuring at 100 pixels and dividing by 100 keeps fractions that a tiny font would lose: 250
    // pixels give 2.5. Of the font's properties, the face name alone is used.
    f.setPixelSize(100);
    return float(QFontMetricsF(f).horizontalAdvance(QString::fromLatin1(str)) / 100.0);
}

// There is nothing to map, because drawText and stringWidth pick the Qt font by face name
// themselves.
void mapFont(wmfAPI*, wmfFont*) {}

// Called by wmf_lite_create through the options. The three blocks come from wmf_malloc and so
// belong to the decoder, which releases them when it is destroyed; they must not be freed here. A
// failed allocation returns without setting any of the api's pointers, and play checks them before
// going on.
void installDevice(wmfAPI* api)
{
    auto* ref = static_cast<wmfFunctionReference*>(wmf_malloc(api, sizeof(wmfFunctionReference)));
    auto* fonts = static_cast<wmfFontData*>(wmf_malloc(api, sizeof(wmfFontData)));
    auto* handle = static_cast<DeviceHandle*>(wmf_malloc(api, sizeof(DeviceHandle)));
    if (!ref || !fonts || !handle)
        return;
    // Clears the table first, so that an entry not assigned below is null rather than random.
    std::memset(ref, 0, sizeof *ref);
    ref->device_open = deviceNothing;
    ref->device_close = deviceNothing;
    ref->device_begin = deviceNothing;
    ref->device_end = deviceNothing;
    ref->flood_interior = floodFill;
    ref->flood_exterior = floodFill;
    ref->draw_pixel = drawPixel;
    ref->draw_pie = drawPie;
    ref->draw_chord = drawChord;
    ref->draw_arc = drawArcOnly;
    ref->draw_ellipse = drawEllipse;
    ref->draw_line = drawLine;
    ref->poly_line = polyLine;
    ref->draw_polygon = drawPolygon;
    ref->draw_polypolygon = drawPolyPolygon;
    ref->draw_rectangle = drawRectangle;
    ref->rop_draw = ropDraw;
    ref->bmp_draw = bmpDraw;
    ref->bmp_read = bmpRead;
    ref->bmp_free = bmpFree;
    ref->draw_text = drawText;
    ref->udata_init = udataNothing;
    ref->udata_copy = udataNothing;
    ref->udata_set = udataNothing;
    ref->udata_free = udataNothing;
    ref->region_frame = regionFrame;
    ref->region_paint = regionPaint;
    ref->region_clip = regionClip;
    api->function_reference = ref;
    fonts->map = mapFont;
    fonts->stringwidth = stringWidth;
    fonts->user_data = nullptr;
    api->font_data = fonts;
    handle->device = nullptr;
    api->device_data = handle;
}

}  // namespace

// Returns true when the data could be scanned and its bounds have an area. bounds is written after
// a successful scan and otherwise keeps its old value; it uses the coordinates of the drawing
// calls, with no scaling to a target done here.
bool TMetafileDevice::play(std::vector<unsigned char>& bytes, QPainter& painter, QRectF& bounds)
{
    if (bytes.empty())
        return false;
    wmfAPI_Options options{};
    options.function = installDevice;
    wmfAPI* api = nullptr;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    // A failed create can still leave an api behind, which has to be destroyed as well.
    if (wmf_lite_create(&api, flags, &options) != wmf_E_None || !api) {
        if (api)
            wmf_lite_destroy(api);
        return false;
    }
    if (!api->device_data || !api->function_reference || !api->font_data) {
        wmf_lite_destroy(api);
        return false;
    }
    Device device;
    device.painter = &painter;
    // Must come before the data is opened and scanned, since the bitmap functions need the device
    // as soon as libwmf calls them.
    static_cast<DeviceHandle*>(api->device_data)->device = &device;
    bool played = false;
    wmfD_Rect bbox{};
    if (wmf_mem_open(api, bytes.data(), long(bytes.size())) == wmf_E_None) {
        // The scan supplies the box that wmf_play takes as its argument, so it has to run first.
        if (wmf_scan(api, 0, &bbox) == wmf_E_None) {
            bounds = QRectF(QPointF(bbox.TL.x, bbox.TL.y), QPointF(bbox.BR.x, bbox.BR.y)).normalized();
            // Clipping, pens and brushes set while playing end with the restore.
            painter.save();
            wmf_play(api, 0, &bbox);
            painter.restore();
            // The result of wmf_play is not part of this, so a picture that breaks off halfway
            // still counts as played.
            played = bounds.width() > 0 && bounds.height() > 0;
        }
        wmf_mem_close(api);
    }
    // Frees the images that libwmf did not release. The set is emptied before the decoder is
    // destroyed, so a bmpFree call during that step finds nothing and cannot delete an image
    // twice; device is still alive then.
    for (QImage* image : device.bitmaps)
        delete image;
    device.bitmaps.clear();
    wmf_lite_destroy(api);
    return played;
}
