#include "platform/gdi/AlertSigns.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/Gdi.h"

namespace gdi {

namespace {

// Each pixel is sampled 4 x 4 times: its colour is blended in by the share of samples inside.
constexpr int32_t kSamples = 4;

// The program's flat palette: a darker line of the same hue edges each sign against the face.
constexpr uint32_t kStopRed = 0xE5483B;
constexpr uint32_t kStopEdge = 0xA8281F;
constexpr uint32_t kNoteBlue = 0x3B7AFF;
constexpr uint32_t kNoteEdge = 0x2452C4;
constexpr uint32_t kWarnAmber = 0xF2B233;
constexpr uint32_t kWarnEdge = 0xB57D0E;
constexpr uint32_t kSymbolWhite = 0xFFFFFF;
constexpr uint32_t kSymbolInk = 0x2B3440;

struct TPoint
{
    double x, y;
};

double DistanceToSegment(TPoint p, TPoint a, TPoint b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Even-odd rule over the polygon's edges.
bool InsidePolygon(TPoint p, const TPoint* points, size_t count)
{
    bool inside = false;
    for (size_t i = 0, j = count - 1; i < count; j = i++) {
        const TPoint a = points[i], b = points[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    return inside;
}

// The polygon grown by radius: its corners come out round.
bool InsideRoundedPolygon(TPoint p, const TPoint* points, size_t count, double radius)
{
    if (InsidePolygon(p, points, count))
        return true;
    for (size_t i = 0, j = count - 1; i < count; j = i++)
        if (DistanceToSegment(p, points[i], points[j]) <= radius)
            return true;
    return false;
}

class CIconPainter
{
public:
    CIconPainter(const PixelSurface& surface, int32_t left, int32_t top) : fSurface(surface), fLeft(left), fTop(top) {}

    // Blends colour (0xRRGGBB) over every pixel of the icon's square by the share of its samples
    // for which inside(x, y) holds, x and y in the square's pixel units.
    template <class TInside>
    void Fill(uint32_t colour, TInside inside) const
    {
        for (int32_t py = 0; py < kAlertSignSize; ++py) {
            const int32_t y = fTop + py;
            if (y < 0 || y >= fSurface.height)
                continue;
            uint32_t* row = PixelSurface_Row(fSurface, y);
            for (int32_t px = 0; px < kAlertSignSize; ++px) {
                const int32_t x = fLeft + px;
                if (x < 0 || x >= fSurface.width)
                    continue;
                int32_t hits = 0;
                for (int32_t sy = 0; sy < kSamples; ++sy)
                    for (int32_t sx = 0; sx < kSamples; ++sx)
                        hits += inside(TPoint{px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples}) ? 1 : 0;
                if (hits)
                    row[x] = BlendOverOpaque(colour, row[x],
                                             uint32_t(hits * 255 + kSamples * kSamples / 2) / (kSamples * kSamples));
            }
        }
    }

private:
    const PixelSurface& fSurface;
    int32_t fLeft;
    int32_t fTop;
};

constexpr TPoint kCentre{16, 16};

// A regular octagon with flat sides facing up, down, left and right, apothem from the centre.
bool InsideOctagon(TPoint p, double apothem)
{
    constexpr double kDiagonal = 0.70710678118654752;
    const double dx = std::abs(p.x - kCentre.x), dy = std::abs(p.y - kCentre.y);
    return dx <= apothem && dy <= apothem && (dx + dy) * kDiagonal <= apothem;
}

bool InsideCircle(TPoint p, TPoint centre, double radius)
{
    return std::hypot(p.x - centre.x, p.y - centre.y) <= radius;
}

bool OnStroke(TPoint p, TPoint a, TPoint b, double width) { return DistanceToSegment(p, a, b) <= width / 2; }

void DrawStop(const CIconPainter& painter)
{
    painter.Fill(kStopEdge, [](TPoint p) { return InsideOctagon(p, 15.5); });
    painter.Fill(kStopRed, [](TPoint p) { return InsideOctagon(p, 14.5); });
    painter.Fill(kSymbolWhite, [](TPoint p) {
        return OnStroke(p, {10.5, 10.5}, {21.5, 21.5}, 3.6) || OnStroke(p, {21.5, 10.5}, {10.5, 21.5}, 3.6);
    });
}

void DrawNote(const CIconPainter& painter)
{
    painter.Fill(kNoteEdge, [](TPoint p) { return InsideCircle(p, kCentre, 15.5); });
    painter.Fill(kNoteBlue, [](TPoint p) { return InsideCircle(p, kCentre, 14.5); });
    painter.Fill(kSymbolWhite, [](TPoint p) {
        return InsideCircle(p, {16, 9.5}, 2.3) || OnStroke(p, {16, 15}, {16, 23.5}, 4.0);
    });
}

void DrawWarn(const CIconPainter& painter)
{
    // The triangle's corners before they are rounded.
    static const TPoint kTriangle[] = {{16, 3.5}, {29.5, 27.5}, {2.5, 27.5}};
    painter.Fill(kWarnEdge, [](TPoint p) { return InsideRoundedPolygon(p, kTriangle, 3, 2.5); });
    painter.Fill(kWarnAmber, [](TPoint p) { return InsideRoundedPolygon(p, kTriangle, 3, 1.5); });
    painter.Fill(kSymbolInk, [](TPoint p) {
        return OnStroke(p, {16, 10.5}, {16, 18}, 3.4) || InsideCircle(p, {16, 23.5}, 1.9);
    });
}

} // namespace

void DrawAlertSign(const PixelSurface& surface, int32_t left, int32_t top, EAlertSign sign)
{
    if (!surface.pixels)
        return;
    const CIconPainter painter(surface, left, top);
    switch (sign) {
    case EAlertSign::kStop:
        DrawStop(painter);
        break;
    case EAlertSign::kNote:
        DrawNote(painter);
        break;
    case EAlertSign::kWarn:
        DrawWarn(painter);
        break;
    }
}

} // namespace gdi
