// Mouse cursor shapes. Each fills its canvas with the hot spot where the engine expects it: the
// pointer's tip at the top-left corner, the hand's fingertip near (4, 7) of 38 x 41, every other
// kind centred.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "tools/content/fields.h"
#include "tools/content/pictures.h"

namespace content {

namespace {

// Outline and detail colour for every cursor shape.
constexpr Colour INK{25, 25, 35, 255};

// Scales a polygon drawn for a reference size to the canvas.
std::vector<double> Scaled(std::vector<double> points, double sx, double sy) {
    // Multiplies even indices by sx and odd ones by sy. An unpaired trailing value is left as it
    // is.
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        points[i] *= sx;
        points[i + 1] *= sy;
    }
    return points;
}

DistanceField Pointer(double w, double h) {
    // The outline is drawn for a 26 x 35 canvas with its tip at (0, 0), and is stretched to w x h.
    return Polygon(Scaled({0, 0, 0, 28.5, 7, 22.5, 11.5, 33.8, 16.8, 31.6, 12.3, 20.8, 21.5, 20.8},
                          w / 26.0, h / 35.0));
}

// An arrow along `degrees` (0 right, 90 down), as long as fits the canvas once rotated.
DistanceField Arrow(double w, double h, double degrees) {
    double angle = degrees * std::numbers::pi / 180.0;
    // Absolute cosine and sine give the rotated arrow's extent along each axis.
    double c = std::abs(std::cos(angle)), s = std::abs(std::sin(angle));
    bool straight = c < 1e-9 || s < 1e-9;
    // An axis-aligned arrow fills the long side and the short side, less 2 pixels. Other angles
    // use 0.42 of the short side, and the length is the largest that keeps the rotated box within
    // w - 2 by h - 2. Example: 32 x 32 at 45 degrees gives thickness 13.44 and length about 29.0.
    double thickness = straight ? std::min(w, h) - 2 : 0.42 * std::min(w, h);
    double length = straight ? std::max(w, h) - 2
                             : std::min((w - 2 - thickness * s) / c, (h - 2 - thickness * c) / s);
    // The head length is capped at 45% of the arrow's length.
    double half = length / 2, t = thickness / 2, head = std::min(thickness * 0.95, length * 0.45);
    // Seven points on the x axis: a shaft of half-width 0.42 t, then a head widening to ±t with
    // its tip at (half, 0).
    std::vector<double> local = {-half,       -t * 0.42, half - head, -t * 0.42,   half - head,
                                 -t,          half,      0,           half - head, t,
                                 half - head, t * 0.42,  -half,       t * 0.42};
    std::vector<double> points;
    double cosA = std::cos(angle), sinA = std::sin(angle);
    // Rotates each point about the origin and moves it to the canvas centre. Because y grows
    // downward, 90 degrees points down.
    for (size_t i = 0; i < local.size(); i += 2) {
        points.push_back(w / 2 + local[i] * cosA - local[i + 1] * sinA);
        points.push_back(h / 2 + local[i] * sinA + local[i + 1] * cosA);
    }
    return Polygon(points);
}

void DrawTalk(Canvas& canvas, int dots, Colour fill) {
    double w = canvas.Width(), h = canvas.Height();
    // A rounded box with a triangular tail under its lower left.
    auto bubble = Union(RoundedBox(w * 0.08, h * 0.12, w * 0.84, h * 0.58, h * 0.18),
                        Polygon({w * 0.26, h * 0.66, w * 0.46, h * 0.66, w * 0.18, h * 0.9}));
    canvas.FillShape(bubble, fill, INK, 2);
    // Up to three dots, at 0.3, 0.5 and 0.7 of the width.
    for (int i = 0; i < std::clamp(dots, 0, 3); ++i)
        canvas.FillShape(Circle(w * (0.3 + 0.2 * i), h * 0.41, w * 0.06), INK);
}

void DrawMagnifier(Canvas& canvas, Colour fill) {
    double w = canvas.Width(), h = canvas.Height(), r = std::min(w, h) * 0.3;
    double cx = w / 2, cy = h / 2;
    // The order matters because each shape blends over the ones before it. The handle comes first
    // and runs from the lens toward a point 3 pixels in from the bottom right. Then come the faint
    // lens fill (alpha 70), the outlined rim and the plus sign.
    canvas.FillShape(Capsule(cx + r * 0.8, cy + r * 0.8, w - 3, h - 3, r * 0.2), fill, INK, 1.5);
    canvas.FillShape(Circle(cx, cy, r), {fill.r, fill.g, fill.b, 70});
    canvas.FillShape(Ring(Circle(cx, cy, r), r * 0.3), fill, INK, 1.2);
    canvas.FillShape(Union(Capsule(cx - r * 0.45, cy, cx + r * 0.45, cy, r * 0.1),
                           Capsule(cx, cy - r * 0.45, cx, cy + r * 0.45, r * 0.1)),
                     INK);
}

void DrawPuzzle(Canvas& canvas, Colour fill) {
    double w = canvas.Width(), h = canvas.Height();
    double side = std::min(w * 0.72, h * 0.62);
    // The square sits 2 pixels above the bottom and is moved left by 6% of the width to leave room
    // for the right knob.
    double x = (w - side) / 2 - w * 0.06, y = h - side - 2;
    auto piece = Union(RoundedBox(x, y, side, side, side * 0.08),
                       Union(Circle(x + side / 2, y - side * 0.12, side * 0.2),
                             Circle(x + side + side * 0.12, y + side / 2, side * 0.2)));
    // The notch circle reaches only 0.1 of the side into the bottom edge.
    piece = Subtract(piece, Circle(x + side / 2, y + side + side * 0.1, side * 0.2));
    canvas.FillShape(piece, fill, INK, 1.6);
}

void DrawHand(Canvas& canvas, Colour fill) {
    // Coordinates are for a 38 x 41 canvas. The raised finger is a capsule from y 5.5 to 22 above
    // the palm, with three shorter fingers and a thumb.
    double sx = canvas.Width() / 38.0, sy = canvas.Height() / 41.0;
    auto hand = Union(Capsule(4.5 * sx, 5.5 * sy, 4.5 * sx, 22 * sy, 3.8 * sx),
                      RoundedBox(1.5 * sx, 17 * sy, 30 * sx, 22.5 * sy, 6 * sx));
    for (double fx : {12.0, 19.0, 26.0})
        hand = Union(hand, Capsule(fx * sx, 15.5 * sy, fx * sx, 22 * sy, 3.6 * sx));
    hand = Union(hand, Capsule(30 * sx, 27 * sy, 35 * sx, 21 * sy, 3.2 * sx));
    canvas.FillShape(hand, fill, INK, 1.5);
}

void DrawPill(Canvas& canvas, const std::string& label, Colour fill, TextPainter& text) {
    double w = canvas.Width(), h = canvas.Height();
    // A radius of half the height gives round ends. The 0.5 inset keeps the outline inside the
    // canvas.
    canvas.FillShape(RoundedBox(0.5, 0.5, w - 1, h - 1, (h - 1) / 2), fill, INK, 1.6);
    int size = text.FitSize(label, static_cast<int>(w - h), static_cast<int>(h * 0.55), 5);
    // Centres the text horizontally and puts its line height in the middle vertically.
    text.DrawCentred(canvas, label, size, w / 2, static_cast<int>((h - text.LineHeight(size)) / 2),
                     INK, false);
}

}  // namespace

void DrawCursor(Canvas& canvas, const nlohmann::json& f, TextPainter& text) {
    // The cursor kind comes from "shape". "dots" is truncated to an int, and an unknown shape
    // throws.
    std::string shape = StringField(f, "shape");
    Colour fill = ColourField(f, "colour", {255, 255, 255, 255});
    double w = canvas.Width(), h = canvas.Height();
    if (shape == "pointer") {
        canvas.FillShape(Pointer(w, h), fill, INK, 1.5);
    } else if (shape == "arrow") {
        canvas.FillShape(Arrow(w, h, NumberField(f, "direction", 0, -360, 360)), fill, INK, 1.6);
    } else if (shape == "talk") {
        DrawTalk(canvas, static_cast<int>(NumberField(f, "dots", 3, 0, 3)), fill);
    } else if (shape == "magnifier") {
        DrawMagnifier(canvas, fill);
    } else if (shape == "puzzle") {
        DrawPuzzle(canvas, fill);
    } else if (shape == "hand") {
        DrawHand(canvas, fill);
    } else if (shape == "pill") {
        DrawPill(canvas, StringField(f, "text"), fill, text);
    } else {
        throw std::runtime_error("unknown cursor shape \"" + shape + "\"");
    }
}

}  // namespace content
