#pragma once
// A picture being drawn: an RGBA surface with the few primitives the placeholder art needs.
// Shapes are given as signed distance functions (negative inside) and are antialiased by
// sampling each pixel 4 x 4 times, so every drawing is exact and repeatable.

#include <SDL2/SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace content {

struct Colour {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Distance from a point (pixel coordinates, pixel centres at +0.5) to a shape's edge;
// negative inside.
using DistanceField = std::function<double(double x, double y)>;

class Canvas {
  public:
    // A fully transparent picture.
    Canvas(int width, int height);

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    SDL_Surface* Surface() const { return m_Surface.get(); }

    Colour Pixel(int x, int y) const;
    void SetPixel(int x, int y, Colour colour);
    // Composites `colour` over the pixel with its alpha scaled by `coverage` (0..1).
    void BlendPixel(int x, int y, Colour colour, double coverage);

    void Fill(Colour colour);
    void VerticalGradient(Colour top, Colour bottom);
    // Fills the inside of `shape`; with a positive `outlineWidth` the band just inside the
    // edge gets `outline` instead. Only pixels within the bounds are visited.
    void FillShape(const DistanceField& shape, Colour fill, Colour outline = {},
                   double outlineWidth = 0, SDL_Rect bounds = {0, 0, 0, 0});
    // Sets every pixel from a function of its centre (used for glows).
    void Paint(const std::function<Colour(double x, double y)>& colourAt);
    // Makes every pixel outside `shape` transparent, antialiased at the edge.
    void ClipTo(const DistanceField& shape);

    // Writes the picture; the format comes from the extension (".png" keeps alpha, ".jpg" is
    // opaque). Returns false and sets `error` on failure.
    bool Save(const std::filesystem::path& file, std::string& error) const;

  private:
    struct SurfaceDeleter {
        void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
    };
    uint8_t* Row(int y) const;

    int m_Width;
    int m_Height;
    std::unique_ptr<SDL_Surface, SurfaceDeleter> m_Surface;
};

// Distance fields of the basic shapes.
DistanceField Circle(double cx, double cy, double radius);
DistanceField RoundedBox(double x, double y, double w, double h, double radius);
// A closed polygon given as x0, y0, x1, y1, ...
DistanceField Polygon(std::vector<double> points);
DistanceField Capsule(double x0, double y0, double x1, double y1, double radius);
DistanceField Union(DistanceField a, DistanceField b);
DistanceField Subtract(DistanceField a, DistanceField b);
DistanceField Ring(DistanceField shape, double thickness);

}  // namespace content
