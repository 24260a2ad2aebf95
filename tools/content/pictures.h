#pragma once
// The picture maker: procedural placeholder art at the size and with the alpha the engine
// expects, each picture saying in drawn text what it is. Styles (field "style"):
//   solid    one colour ("colour")
//   card     a titled panel: gradient from "colour", "title", "lines", a caption with the data
//            name; "alpha" rounds the corners off, "layout" is "centre" or "top", "window"
//            [top, height] leaves a see-through band (the loading percentage shows through it)
//   Cards and backdrops may add "shapes": boxes, circles and polygons in pixel coordinates.
//   backdrop a location's painting: sky ("colour") over ground ("ground") split at "horizon"
//            (0..1), "shapes", the "title" at the top and the data name at the bottom
//   item     a scene object: "shapes" on a transparent ground, "title" across the bottom
//   cursor   a mouse cursor ("shape": pointer, arrow, talk, magnifier, puzzle, hand, pill)
//   spinner  the rotating loading indicator
//   flash    the photo-flash star (also the star particle)
//   glow     a soft round spot for particles: "colour", falling off to transparent
//   line     the segment that lines are stretched from
//   icon     the window icon

#include <filesystem>

#include "tools/content/canvas.h"
#include "tools/content/manifest.h"
#include "tools/content/text_painter.h"

namespace content {

// Draws the entry's picture and writes it to `file`; throws std::runtime_error on a bad field
// or a failed write.
void MakePicture(const ManifestEntry& entry, TextPainter& text, const std::filesystem::path& file);

// Draws a cursor shape into the whole canvas (cursor_art.cpp).
void DrawCursor(Canvas& canvas, const nlohmann::json& fields, TextPainter& text);

}  // namespace content
