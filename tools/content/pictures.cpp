/*
 * Draws placeholder pictures for picture entries. MakePicture reads the required size and the
 * style and makes a Canvas of that size. It hands the canvas to the Draw function for the style,
 * flattens the result onto black when the target is a JPEG, and saves it. The Draw functions read
 * their own fields through fields.h, so a bad field throws std::runtime_error out of MakePicture
 * before anything is saved. Darker, Lighter and AlphaOf hold the shared colour arithmetic, and
 * DrawShapes adds the optional boxes, circles and polygons for backdrops, items and cards.
 */
#include "tools/content/pictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "tools/content/fields.h"

namespace content {

namespace {

constexpr Colour WHITE{255, 255, 255, 255};
constexpr Colour CAPTION_GREY{200, 200, 210, 255};

// Scales each colour channel toward black and leaves alpha alone; 200 at factor 0.5 gives 100.
Colour Darker(Colour c, double factor) {
    auto scale = [factor](uint8_t v) { return static_cast<uint8_t>(std::lround(v * factor)); };
    return {scale(c.r), scale(c.g), scale(c.b), c.a};
}

// Moves each channel a fraction of the way to 255: 100 with amount 0.55 gives 100 + 155 × 0.55 =
// 185.25, rounded to 185.
Colour Lighter(Colour c, double amount) {
    auto lift = [amount](uint8_t v) {
        return static_cast<uint8_t>(std::lround(v + (255 - v) * amount));
    };
    return {lift(c.r), lift(c.g), lift(c.b), c.a};
}

// Clamps an opacity to 0..1 and scales it to a byte; 0.5 gives lround(127.5) = 128.
uint8_t AlphaOf(double value) {
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

// Optional "shapes": [{"box": [x, y, w, h, radius]} | {"circle": [x, y, r]} |
// {"polygon": [x0, y0, x1, y1, ...]}, each with "colour"], drawn in order with a thin outline.
void DrawShapes(Canvas& canvas, const nlohmann::json& f) {
    if (!f.contains("shapes")) return;
    if (!f["shapes"].is_array()) throw std::runtime_error("field \"shapes\" must be an array");
    for (const auto& shape : f["shapes"]) {
        if (!shape.is_object()) throw std::runtime_error("field \"shapes\" must hold objects");
        Colour colour = ColourField(shape, "colour", WHITE);
        // Coordinates may lie off the canvas, but only within four times its larger side, e.g.
        // ±3200 on an 800 × 600 canvas.
        double limit = 4 * std::max(canvas.Width(), canvas.Height());
        DistanceField field;
        // The keys are tried in the order box, circle, polygon, so a shape holding more than one
        // is drawn as the first one found.
        if (shape.contains("box")) {
            auto v = NumbersField(shape, "box", 5, -limit, limit);
            field = RoundedBox(v[0], v[1], v[2], v[3], v[4]);
        } else if (shape.contains("circle")) {
            auto v = NumbersField(shape, "circle", 3, -limit, limit);
            field = Circle(v[0], v[1], v[2]);
        } else if (shape.contains("polygon") && shape["polygon"].is_array() &&
                   shape["polygon"].size() >= 6 && shape["polygon"].size() % 2 == 0) {
            field = Polygon(NumbersField(shape, "polygon", shape["polygon"].size(), -limit, limit));
        } else {
            throw std::runtime_error("a shape must be a box, a circle or a polygon");
        }
        // Each shape is filled in its colour, with an outline at half its brightness and a width
        // argument of 1.5.
        canvas.FillShape(field, colour, Darker(colour, 0.5), 1.5);
    }
}

// A location backdrop: sky over ground, the shapes, and the location's name at the top.
void DrawBackdrop(Canvas& canvas, const ManifestEntry& entry, TextPainter& text) {
    const auto& f = entry.fields;
    int w = canvas.Width(), h = canvas.Height();
    Colour sky = ColourField(f, "colour", {120, 170, 220, 255});
    Colour ground = ColourField(f, "ground", {90, 140, 70, 255});
    // The horizon fraction becomes a pixel row: 0.6 of a height of 600 is row 360.
    double horizon = NumberField(f, "horizon", 0.6, 0, 1) * h;
    // An open sky is left see-through, for a location whose far background is a layer of its own.
    const bool openSky = BoolField(f, "openSky", false);
    canvas.Paint([&](double, double y) {
        if (y < horizon && openSky) return Colour{0, 0, 0, 0};
        if (y < horizon) {
            // The sky lightens downward and reaches halfway to white at the horizon, so a red of
            // 120 tends toward 187.5. The max with 1 keeps a horizon of 0 from dividing by zero.
            double t = y / std::max(horizon, 1.0);
            return Colour{static_cast<uint8_t>(std::lround(sky.r + (255 - sky.r) * t * 0.5)),
                          static_cast<uint8_t>(std::lround(sky.g + (255 - sky.g) * t * 0.5)),
                          static_cast<uint8_t>(std::lround(sky.b + (255 - sky.b) * t * 0.5)), 255};
        }
        // The ground darkens from full brightness at the horizon to 0.55 at the bottom; the max
        // with 1 covers a horizon of 1.
        double t = (y - horizon) / std::max(h - horizon, 1.0);
        return Darker(ground, 1.0 - 0.45 * t);
    });
    DrawShapes(canvas, f);
    std::string title = StringField(f, "title");
    // The title is requested at h/14, held within 10..60, with 20 pixels spared on each side.
    int titleSize = text.FitSize(title, w - 40, std::clamp(h / 14, 10, 60), 6);
    text.DrawCentred(canvas, title, titleSize, w / 2.0, h / 40, WHITE);
    std::string caption = StringField(f, "caption", entry.name);
    int captionSize = text.FitSize(caption, w - 40, std::clamp(h / 48, 8, 16), 6);
    // The caption's bottom sits h/80 above the lower edge.
    text.DrawCentred(canvas, caption, captionSize, w / 2.0,
                     h - h / 80 - text.LineHeight(captionSize), CAPTION_GREY);
}

// A scene object on a transparent ground: its shapes with its name written across the bottom.
void DrawItem(Canvas& canvas, const nlohmann::json& f, TextPainter& text) {
    DrawShapes(canvas, f);
    std::string title = StringField(f, "title");
    int size = text.FitSize(title, canvas.Width() - 2, std::clamp(canvas.Height() / 5, 8, 20), 6);
    text.DrawCentred(canvas, title, size, canvas.Width() / 2.0,
                     canvas.Height() - text.LineHeight(size), WHITE);
}

void DrawCard(Canvas& canvas, const ManifestEntry& entry, TextPainter& text) {
    const auto& f = entry.fields;
    int w = canvas.Width(), h = canvas.Height();
    Colour base = ColourField(f, "colour", {40, 60, 110, 255});
    canvas.VerticalGradient(base, Darker(base, 0.45));
    // The border is a ninetieth of the shorter side, at least 2. On an 800 × 600 canvas that is
    // 6.67, and with "alpha" set the corner radius is 50.
    double border = std::max(2.0, std::min(w, h) / 90.0);
    double radius = BoolField(f, "alpha", false) ? std::min(w, h) / 12.0 : 0.0;
    // The ring is inset by two borders and its corner radius shrinks by the same amount, so it
    // follows the rounded outer clip.
    canvas.FillShape(Ring(RoundedBox(border * 2, border * 2, w - border * 4, h - border * 4,
                                     std::max(radius - border * 2, 0.0)),
                          border),
                     Lighter(base, 0.55));
    DrawShapes(canvas, f);

    std::string title = StringField(f, "title");
    std::vector<std::string> lines = StringsField(f, "lines");
    // The margin is six borders, 40 on 800 × 600, and it bounds every text width and the start of
    // the "top" layout.
    int margin = static_cast<int>(border * 6);
    int titleSize = text.FitSize(title, w - 2 * margin, std::clamp(h / 7, 10, 110), 6);
    // Line text is two fifths of the title size, kept within 8..30.
    int lineSize = std::clamp(titleSize * 2 / 5, 8, 30);
    // The combined height of the title and lines is used to centre the block; any layout other
    // than "top" centres it.
    int block = (title.empty() ? 0 : text.LineHeight(titleSize)) +
                static_cast<int>(lines.size()) * text.LineHeight(lineSize);
    bool top = StringField(f, "layout", "centre") == "top";
    int y = top ? margin : (h - block) / 2;
    if (!title.empty()) {
        text.DrawCentred(canvas, title, titleSize, w / 2.0, y, WHITE);
        y += text.LineHeight(titleSize);
    }
    for (const auto& line : lines) {
        text.DrawCentred(canvas, line, text.FitSize(line, w - 2 * margin, lineSize, 6), w / 2.0, y,
                         Lighter(base, 0.8));
        y += text.LineHeight(lineSize);
    }
    std::string caption = StringField(f, "caption", entry.name);
    int captionSize = text.FitSize(caption, w - 2 * margin, std::clamp(h / 40, 8, 16), 6);
    text.DrawCentred(canvas, caption, captionSize, w / 2.0,
                     h - margin / 2 - text.LineHeight(captionSize), CAPTION_GREY);

    // The band is cleared after the text, so it cuts through whatever was drawn there. Its rows
    // stop at the canvas height, and its columns stay inside the four-border inset.
    if (f.contains("window")) {
        std::vector<double> band = NumbersField(f, "window", 2, 0, h);
        int bandTop = static_cast<int>(band[0]), bandEnd = static_cast<int>(band[0] + band[1]);
        for (int yy = bandTop; yy < std::min(bandEnd, h); ++yy)
            for (int xx = static_cast<int>(border * 4); xx < w - border * 4; ++xx)
                canvas.SetPixel(xx, yy, {0, 0, 0, 0});
    }
    // Clipping comes last, so the rounded corners trim the ring, the shapes and the text alike.
    if (radius > 0) canvas.ClipTo(RoundedBox(0, 0, w, h, radius));
}

// Twelve dots round a circle, fading, so that the rotation the engine applies is visible.
void DrawSpinner(Canvas& canvas, const nlohmann::json& f) {
    double size = std::min(canvas.Width(), canvas.Height());
    double cx = canvas.Width() / 2.0, cy = canvas.Height() / 2.0;
    // The orbit plus the dot radius is half the side less one pixel, so every dot stays inside the
    // canvas.
    double dot = size / 14.0, orbit = size / 2 - dot - 1;
    Colour colour = ColourField(f, "colour", WHITE);
    constexpr int DOTS = 12;
    for (int i = 0; i < DOTS; ++i) {
        double angle = 2 * std::numbers::pi * i / DOTS;
        Colour c = colour;
        // Opacity falls from 1.0 for the first dot to 0.15 + 0.85/12 ≈ 0.22 for the last.
        c.a = AlphaOf(0.15 + 0.85 * (DOTS - i) / DOTS);
        canvas.FillShape(Circle(cx + orbit * std::cos(angle), cy + orbit * std::sin(angle), dot),
                         c);
    }
}

// A soft white glow with eight rays; the engine draws it additively.
void DrawFlash(Canvas& canvas, const nlohmann::json& f) {
    double cx = canvas.Width() / 2.0, cy = canvas.Height() / 2.0;
    double radius = std::min(cx, cy);
    Colour colour = ColourField(f, "colour", WHITE);
    canvas.Paint([&](double x, double y) {
        // Distances are scaled so that the shorter half-side is 1. Pixels beyond that are
        // transparent but keep the colour's channels.
        double dx = (x - cx) / radius, dy = (y - cy) / radius;
        double r = std::hypot(dx, dy);
        if (r >= 1) return Colour{colour.r, colour.g, colour.b, 0};
        double glow = std::exp(-9 * r * r);
        double angle = std::atan2(dy, dx);
        // |cos 4θ| peaks at eight angles, and the power of 24 narrows each peak into a ray that
        // fades toward the rim.
        double rays = std::pow(std::abs(std::cos(4 * angle)), 24) * (1 - r) * 0.8;
        Colour c = colour;
        // The factor 1 − r² brings alpha to 0 at the rim. At the centre, the glow of 1 plus rays
        // of 0.8 is clamped to full opacity.
        c.a = AlphaOf((glow + rays) * (1 - r * r));
        return c;
    });
}

// A round spot, opaque in the middle and fading out with a Gaussian toward the rim.
void DrawGlow(Canvas& canvas, const nlohmann::json& f) {
    double cx = canvas.Width() / 2.0, cy = canvas.Height() / 2.0;
    double radius = std::min(cx, cy);
    Colour colour = ColourField(f, "colour", WHITE);
    canvas.Paint([&](double x, double y) {
        double r = std::hypot((x - cx) / radius, (y - cy) / radius);
        Colour c = colour;
        // At r = 0.5 this gives exp(−1) × 0.75 ≈ 0.276, an alpha of 70; at the centre it gives
        // 255.
        c.a = r >= 1 ? 0 : AlphaOf(std::exp(-4 * r * r) * (1 - r * r));
        return c;
    });
}

// White in the middle rows, fading at the top and bottom edge, so a tinted line looks smooth.
void DrawLine(Canvas& canvas, const nlohmann::json& f) {
    Colour colour = ColourField(f, "colour", WHITE);
    int h = canvas.Height();
    for (int y = 0; y < h; ++y) {
        // edge is the distance from the nearer edge as a fraction of half the height. With h = 8,
        // row 0 gets 0.475 (alpha 121), row 2 gets 0.975, and rows 3 and 4 are opaque.
        double edge = std::min(y + 0.5, h - y - 0.5) / (h / 2.0);
        Colour c = colour;
        c.a = AlphaOf(std::min(1.0, 0.35 + edge));
        for (int x = 0; x < canvas.Width(); ++x) canvas.SetPixel(x, y, c);
    }
}

void DrawIcon(Canvas& canvas, const nlohmann::json& f, TextPainter& text) {
    int w = canvas.Width(), h = canvas.Height();
    Colour base = ColourField(f, "colour", {90, 60, 160, 255});
    canvas.VerticalGradient(Lighter(base, 0.3), Darker(base, 0.6));
    std::string letter = StringField(f, "title", "L");
    // The letter is fitted to three quarters of the width with h*2/3 as the requested size, and
    // centred vertically by its line height.
    int size = text.FitSize(letter, w * 3 / 4, h * 2 / 3, 6);
    text.DrawCentred(canvas, letter, size, w / 2.0, (h - text.LineHeight(size)) / 2, WHITE);
    // The corners are rounded at a fifth of the shorter side.
    canvas.ClipTo(RoundedBox(0, 0, w, h, std::min(w, h) / 5.0));
}

bool WantsJpeg(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    // The extension is compared without regard to case, so .JPG and .Jpeg count too.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".jpg" || ext == ".jpeg";
}

}  // namespace

void MakePicture(const ManifestEntry& entry, TextPainter& text, const std::filesystem::path& file) {
    const auto& f = entry.fields;
    // The size is read before the style, so a missing or bad size is reported first.
    auto [width, height] = SizeField(f);
    std::string style = StringField(f, "style");
    Canvas canvas(width, height);
    if (style == "solid") {
        canvas.Fill(ColourField(f, "colour", {0, 0, 0, 255}));
    } else if (style == "card") {
        DrawCard(canvas, entry, text);
    } else if (style == "item") {
        DrawItem(canvas, f, text);
    } else if (style == "backdrop") {
        DrawBackdrop(canvas, entry, text);
    } else if (style == "cursor") {
        DrawCursor(canvas, f, text);
    } else if (style == "spinner") {
        DrawSpinner(canvas, f);
    } else if (style == "flash") {
        DrawFlash(canvas, f);
    } else if (style == "glow") {
        DrawGlow(canvas, f);
    } else if (style == "line") {
        DrawLine(canvas, f);
    } else if (style == "icon") {
        DrawIcon(canvas, f, text);
    } else {
        // A missing "style" reads as empty and also ends here.
        throw std::runtime_error("unknown picture style \"" + style + "\"");
    }
    if (WantsJpeg(file)) {
        // A JPEG has no alpha; the engine treats it as opaque, so flatten onto black.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                Colour c = canvas.Pixel(x, y);
                // Each channel is multiplied by alpha, as if laid over black: (200, 100, 50, 128)
                // becomes (100, 50, 25, 255).
                double a = c.a / 255.0;
                auto flat = [a](uint8_t v) { return static_cast<uint8_t>(std::lround(v * a)); };
                canvas.SetPixel(x, y, {flat(c.r), flat(c.g), flat(c.b), 255});
            }
    }
    std::string error;
    // The text Save puts in error becomes the exception's message.
    if (!canvas.Save(file, error)) throw std::runtime_error(error);
}

}  // namespace content
