/*
 * Draws into an RGBA picture held in an SDL surface and writes it out as PNG or JPEG. Pixel reads
 * and writes go through Row, which steps down the surface by its pitch. Shapes are signed distance
 * fields: Coverage samples a pixel on a 4 x 4 grid, and FillShape and ClipTo turn the count into a
 * coverage value for BlendPixel or into an alpha scale. The shape builders at the end return
 * lambdas that capture their parameters, and Union, Subtract and Ring combine fields into new
 * ones.
 */
#include "tools/content/canvas.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace content {

namespace {

// Gives 16 samples per pixel, so coverage moves in steps of 1/16.
constexpr int SAMPLES = 4;  // per axis, for antialiasing

// Linear interpolation rounded to the nearest value: from 0 to 255 at t = 0.5 gives 127.5, which
// rounds to 128.
uint8_t Mix(uint8_t from, uint8_t to, double t) {
    return static_cast<uint8_t>(std::lround(from + (to - from) * t));
}

// Only ASCII letters are changed, which is enough for ".PNG" or ".JPG" to match.
std::string Lowercase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

Canvas::Canvas(int width, int height)
    : m_Width(width),
      m_Height(height),
      m_Surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32)) {
    // Failing to create the surface throws, so every other method can assume m_Surface is set.
    if (!m_Surface)
        throw std::runtime_error(std::string("cannot create picture: ") + SDL_GetError());
    // Makes every pixel transparent black, which the header promises.
    Fill({0, 0, 0, 0});
}

uint8_t* Canvas::Row(int y) const {
    // The pitch can be larger than width * 4. Casting to ptrdiff_t before multiplying keeps the
    // offset from overflowing int. y is not checked here.
    return static_cast<uint8_t*>(m_Surface->pixels) + static_cast<ptrdiff_t>(y) * m_Surface->pitch;
}

Colour Canvas::Pixel(int x, int y) const {
    // SDL_PIXELFORMAT_RGBA32 stores bytes in r, g, b, a order. Pixel and SetPixel do no bounds
    // checks, so callers must pass coordinates inside the picture.
    const uint8_t* p = Row(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

void Canvas::SetPixel(int x, int y, Colour colour) {
    uint8_t* p = Row(y) + x * 4;
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = colour.a;
}

// Non-premultiplied "over" compositing. Pixels off the picture and coverage of zero or less are
// ignored, and coverage is capped at 1. Example: white at coverage 0.5 over opaque black gives
// srcA 0.5, dstA 1 and outA 1, so each channel is 127.5, rounded to 128, with alpha 255.
void Canvas::BlendPixel(int x, int y, Colour colour, double coverage) {
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height || coverage <= 0) return;
    Colour under = Pixel(x, y);
    double srcA = colour.a / 255.0 * std::min(coverage, 1.0);
    double dstA = under.a / 255.0;
    double outA = srcA + dstA * (1 - srcA);
    // Both layers fully transparent: the pixel is left as it is, and the division by outA below
    // never sees zero.
    if (outA <= 0) return;
    auto channel = [&](uint8_t src, uint8_t dst) {
        return static_cast<uint8_t>(std::lround((src * srcA + dst * dstA * (1 - srcA)) / outA));
    };
    SetPixel(x, y,
             {channel(colour.r, under.r), channel(colour.g, under.g), channel(colour.b, under.b),
              static_cast<uint8_t>(std::lround(outA * 255))});
}

void Canvas::Fill(Colour colour) {
    for (int y = 0; y < m_Height; ++y)
        for (int x = 0; x < m_Width; ++x) SetPixel(x, y, colour);
}

void Canvas::VerticalGradient(Colour top, Colour bottom) {
    for (int y = 0; y < m_Height; ++y) {
        // t runs from 0 on the top row to 1 on the bottom row. A one-row picture uses only the top
        // colour.
        double t = m_Height > 1 ? static_cast<double>(y) / (m_Height - 1) : 0;
        Colour row{Mix(top.r, bottom.r, t), Mix(top.g, bottom.g, t), Mix(top.b, bottom.b, t),
                   Mix(top.a, bottom.a, t)};
        for (int x = 0; x < m_Width; ++x) SetPixel(x, y, row);
    }
}

namespace {

// Every distance field here changes by at most 1 per pixel moved, so when the centre is
// further than this from an edge all samples of the pixel fall on the same side of it.
constexpr double SAMPLE_REACH = 0.75;

// Counts the samples of pixel (x, y) inside the shape, and of those, the ones within
// `outlineWidth` of its edge.
std::pair<int, int> Coverage(const DistanceField& shape, int x, int y, double outlineWidth) {
    constexpr int total = SAMPLES * SAMPLES;
    double centre = shape(x + 0.5, y + 0.5);
    // Samples lie at most about 0.53 from the centre, so a centre more than 0.75 outside means no
    // sample can be inside.
    if (centre > SAMPLE_REACH) return {0, 0};
    // Deep inside, and also deeper than the outline band plus the reach, so every sample goes to
    // the fill. With outlineWidth 2 the centre must be below -2.75.
    if (centre < -SAMPLE_REACH && (outlineWidth <= 0 || centre < -outlineWidth - SAMPLE_REACH))
        return {total, 0};
    constexpr double step = 1.0 / SAMPLES;
    int inside = 0, inOutline = 0;
    for (int sy = 0; sy < SAMPLES; ++sy) {
        for (int sx = 0; sx < SAMPLES; ++sx) {
            // Sample offsets within the pixel are 0.125, 0.375, 0.625 and 0.875 on each axis.
            double d = shape(x + (sx + 0.5) * step, y + (sy + 0.5) * step);
            // A distance of exactly 0 counts as inside.
            if (d > 0) continue;
            ++inside;
            // The outline band is -outlineWidth < d <= 0.
            if (outlineWidth > 0 && d > -outlineWidth) ++inOutline;
        }
    }
    return {inside, inOutline};
}

}  // namespace

void Canvas::FillShape(const DistanceField& shape, Colour fill, Colour outline, double outlineWidth,
                       SDL_Rect bounds) {
    // An empty rectangle, which is the default, means the whole picture. The given bounds are then
    // clipped to the picture.
    if (bounds.w <= 0 || bounds.h <= 0) bounds = {0, 0, m_Width, m_Height};
    int x0 = std::max(bounds.x, 0), y0 = std::max(bounds.y, 0);
    int x1 = std::min(bounds.x + bounds.w, m_Width), y1 = std::min(bounds.y + bounds.h, m_Height);
    constexpr double total = SAMPLES * SAMPLES;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            auto [inside, inOutline] = Coverage(shape, x, y, outlineWidth);
            // Fill takes the inside samples that are not in the band, and the outline is blended
            // over it afterwards. With 16 samples inside and 4 in the band, fill gets 0.75 and
            // outline 0.25.
            BlendPixel(x, y, fill, (inside - inOutline) / total);
            BlendPixel(x, y, outline, inOutline / total);
        }
    }
}

// Overwrites every pixel with no blending, keeping the returned alpha as it is.
void Canvas::Paint(const std::function<Colour(double, double)>& colourAt) {
    for (int y = 0; y < m_Height; ++y)
        for (int x = 0; x < m_Width; ++x) SetPixel(x, y, colourAt(x + 0.5, y + 0.5));
}

void Canvas::ClipTo(const DistanceField& shape) {
    constexpr double total = SAMPLES * SAMPLES;
    for (int y = 0; y < m_Height; ++y) {
        for (int x = 0; x < m_Width; ++x) {
            // Without an outline only the inside count matters. Fully covered pixels are skipped.
            int inside = Coverage(shape, x, y, 0).first;
            if (inside == SAMPLES * SAMPLES) continue;
            Colour c = Pixel(x, y);
            // Keeps the colour and scales the alpha: alpha 255 with 8 of 16 samples inside becomes
            // 128, and with none inside it becomes 0.
            c.a = static_cast<uint8_t>(std::lround(c.a * inside / total));
            SetPixel(x, y, c);
        }
    }
}

// Any extension other than .png, .jpg or .jpeg returns false without writing anything.
bool Canvas::Save(const std::filesystem::path& file, std::string& error) const {
    std::string extension = Lowercase(file.extension().string());
    int result = -1;
    if (extension == ".png") {
        result = IMG_SavePNG(m_Surface.get(), file.c_str());
    } else if (extension == ".jpg" || extension == ".jpeg") {
        // 92 is the JPEG quality.
        result = IMG_SaveJPG(m_Surface.get(), file.c_str(), 92);
    } else {
        error = "unsupported picture extension \"" + extension + "\"";
        return false;
    }
    // Both savers return 0 on success.
    if (result != 0) error = std::string("cannot write picture: ") + IMG_GetError();
    return result == 0;
}

DistanceField Circle(double cx, double cy, double radius) {
    // The exact Euclidean distance to the circle's edge.
    return [=](double x, double y) { return std::hypot(x - cx, y - cy) - radius; };
}

DistanceField RoundedBox(double x, double y, double w, double h, double radius) {
    double cx = x + w / 2, cy = y + h / 2;
    // The box is shrunk by the radius, and the radius is subtracted from the distance to that
    // inner box, which rounds the corners.
    double hx = w / 2 - radius, hy = h / 2 - radius;
    return [=](double px, double py) {
        double qx = std::abs(px - cx) - hx, qy = std::abs(py - cy) - hy;
        double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
        // Outside the inner box this is the distance to its nearest point. Inside, the negative
        // larger axis term gives the distance to the nearest side.
        return outside + std::min(std::max(qx, qy), 0.0) - radius;
    };
}

DistanceField Polygon(std::vector<double> points) {
    return [points = std::move(points)](double px, double py) {
        size_t n = points.size() / 2;
        // With fewer than three points every point counts as outside, so nothing is drawn. A
        // trailing unpaired value is ignored.
        if (n < 3) return 1.0;
        double best = 1e30;
        bool inside = false;
        // j trails i, so the first edge joins the last vertex to the first and closes the polygon.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            double xi = points[2 * i], yi = points[2 * i + 1];
            double xj = points[2 * j], yj = points[2 * j + 1];
            double ex = xj - xi, ey = yj - yi, wx = px - xi, wy = py - yi;
            double len = ex * ex + ey * ey;
            // The projection onto the edge is clamped to the segment. A zero-length edge uses its
            // vertex.
            double t = len > 0 ? std::clamp((wx * ex + wy * ey) / len, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(wx - ex * t, wy - ey * t));
            // Even-odd rule with a ray cast to the right. The first test means yi and yj differ,
            // so ey is never zero when the division runs.
            if ((yi > py) != (yj > py) && px < xi + (py - yi) * ex / ey) inside = !inside;
        }
        return inside ? -best : best;
    };
}

DistanceField Capsule(double x0, double y0, double x1, double y1, double radius) {
    return [=](double px, double py) {
        double ex = x1 - x0, ey = y1 - y0, wx = px - x0, wy = py - y0;
        double len = ex * ex + ey * ey;
        // Distance to the segment minus the radius. Equal endpoints give a circle.
        double t = len > 0 ? std::clamp((wx * ex + wy * ey) / len, 0.0, 1.0) : 0.0;
        return std::hypot(wx - ex * t, wy - ey * t) - radius;
    };
}

DistanceField Union(DistanceField a, DistanceField b) {
    return [a = std::move(a), b = std::move(b)](double x, double y) {
        // The minimum and maximum of fields are negative exactly inside the combined shape, though
        // the value is no longer always the exact distance.
        return std::min(a(x, y), b(x, y));
    };
}

DistanceField Subtract(DistanceField a, DistanceField b) {
    return [a = std::move(a), b = std::move(b)](double x, double y) {
        // Keeps the parts of a that lie outside b.
        return std::max(a(x, y), -b(x, y));
    };
}

DistanceField Ring(DistanceField shape, double thickness) {
    return [shape = std::move(shape), thickness](double x, double y) {
        // A band `thickness` wide centred on the shape's edge, half inside it and half outside.
        return std::abs(shape(x, y)) - thickness / 2;
    };
}

}  // namespace content
