/*
 * Builds a contact sheet. Each added frame is shrunk or stretched to one cell by box averaging.
 * Compose lays the cells out in rows of COLUMNS on a grey background with gaps and stamps each
 * with its 1-based number in block digits. WriteContactSheetPng saves the result through
 * SDL_image. Images are packed 8-bit RGB, three bytes a pixel, with no row padding.
 */
#include "shell/autoplay/contact_sheet.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <array>

namespace {

// Background of the sheet, seen in the gaps and after the last cell of a partial row.
constexpr uint8_t GAP_GREY = 40;
constexpr int DIGIT_COLUMNS = 5;
constexpr int DIGIT_ROWS = 7;
// Each font pixel becomes a DIGIT_SCALE square, so one digit covers 15 by 21 sheet pixels.
constexpr int DIGIT_SCALE = 3;
constexpr int PLATE_PADDING = 3;

// 5 by 7 digits, one row a byte, the leftmost column in bit 4.
constexpr std::array<std::array<uint8_t, DIGIT_ROWS>, 10> DIGITS = {{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
}};

// Clips the rectangle to the image first, so parts past any edge, including a negative x or y, are
// skipped.
void FillRect(TRgbImage& image, int x, int y, int width, int height, uint8_t r, uint8_t g,
              uint8_t b) {
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    const int x1 = std::min(x + width, image.Width);
    const int y1 = std::min(y + height, image.Height);
    for (int row = y0; row < y1; ++row) {
        uint8_t* pixel = image.Pixels.data() + (static_cast<size_t>(row) * image.Width + x0) * 3;
        for (int column = x0; column < x1; ++column, pixel += 3) {
            pixel[0] = r;
            pixel[1] = g;
            pixel[2] = b;
        }
    }
}

// Copies the source row by row with its top-left corner at (x, y), skipping rows off the target
// and trimming each row to the target's columns. With a negative x, x0 - x is the number of source
// pixels cut from the left.
void Blit(TRgbImage& target, const TRgbImage& source, int x, int y) {
    for (int row = 0; row < source.Height; ++row) {
        const int targetRow = y + row;
        if (targetRow < 0 || targetRow >= target.Height) continue;
        const int x0 = std::max(x, 0);
        const int x1 = std::min(x + source.Width, target.Width);
        if (x0 >= x1) continue;
        const uint8_t* from =
            source.Pixels.data() + (static_cast<size_t>(row) * source.Width + (x0 - x)) * 3;
        uint8_t* to =
            target.Pixels.data() + (static_cast<size_t>(targetRow) * target.Width + x0) * 3;
        std::copy(from, from + static_cast<size_t>(x1 - x0) * 3, to);
    }
}

}  // namespace

// Returns a width by height image of zeros when the source size is not positive or rgb holds too
// few bytes. Otherwise each target pixel averages the box of source pixels it covers: shrinking
// 800 columns to 160 gives target column 0 source columns 0 to 4.
TRgbImage ResizeRgb(std::span<const uint8_t> rgb, int sourceWidth, int sourceHeight, int width,
                    int height) {
    TRgbImage out;
    out.Width = std::max(width, 0);
    out.Height = std::max(height, 0);
    out.Pixels.assign(static_cast<size_t>(out.Width) * out.Height * 3, 0);
    if (sourceWidth <= 0 || sourceHeight <= 0 ||
        rgb.size() < static_cast<size_t>(sourceWidth) * sourceHeight * 3) {
        return out;
    }
    for (int y = 0; y < out.Height; ++y) {
        // The source rows this target row covers (at least one when stretching).
        const int top = static_cast<int>(static_cast<int64_t>(y) * sourceHeight / out.Height);
        const int bottom = std::max(
            top + 1, static_cast<int>(static_cast<int64_t>(y + 1) * sourceHeight / out.Height));
        for (int x = 0; x < out.Width; ++x) {
            const int left = static_cast<int>(static_cast<int64_t>(x) * sourceWidth / out.Width);
            // When stretching, the computed range can be empty. Taking at least one column makes
            // target columns 0 and 1 of a 100-to-200 stretch both copy source column 0.
            const int right = std::max(
                left + 1, static_cast<int>(static_cast<int64_t>(x + 1) * sourceWidth / out.Width));
            std::array<uint64_t, 3> sum{};
            for (int sy = top; sy < bottom; ++sy) {
                const uint8_t* pixel =
                    rgb.data() + (static_cast<size_t>(sy) * sourceWidth + left) * 3;
                for (int sx = left; sx < right; ++sx, pixel += 3) {
                    sum[0] += pixel[0];
                    sum[1] += pixel[1];
                    sum[2] += pixel[2];
                }
            }
            const uint64_t count = static_cast<uint64_t>(bottom - top) * (right - left);
            uint8_t* target = out.Pixels.data() + (static_cast<size_t>(y) * out.Width + x) * 3;
            // Rounded to nearest so that a flat colour stays exactly that colour.
            for (int c = 0; c < 3; ++c)
                target[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return out;
}

// The frame is resized at once, so only the cell is kept, not the caller's buffer.
void TContactSheet::AddFrame(std::span<const uint8_t> rgb, int width, int height) {
    m_Cells.push_back(ResizeRgb(rgb, width, height, CELL_WIDTH, CELL_HEIGHT));
}

// Yields a 0 by 0 sheet when nothing was added. Otherwise the sheet has as many columns as cells,
// up to COLUMNS, and the row count is rounded up. There is a GAP before the first cell, after the
// last, and between each pair.
TRgbImage TContactSheet::Compose() const {
    TRgbImage sheet;
    const int count = Count();
    if (count == 0) return sheet;
    const int columns = std::min(count, COLUMNS);
    const int rows = (count + COLUMNS - 1) / COLUMNS;
    sheet.Width = GAP + columns * (CELL_WIDTH + GAP);
    sheet.Height = GAP + rows * (CELL_HEIGHT + GAP);
    sheet.Pixels.assign(static_cast<size_t>(sheet.Width) * sheet.Height * 3, GAP_GREY);
    for (int i = 0; i < count; ++i) {
        const int x = GAP + (i % COLUMNS) * (CELL_WIDTH + GAP);
        const int y = GAP + (i / COLUMNS) * (CELL_HEIGHT + GAP);
        Blit(sheet, m_Cells[i], x, y);
        DrawCellNumber(sheet, x, y, i + 1);
    }
    return sheet;
}

// Draws a black plate at the cell's top-left corner. For 12 the advance is (5 + 1) * 3 = 18. The
// plate is 2 * 18 - 3 + 2 * 3 = 39 wide, with no spacing after the last digit, and 7 * 3 + 2 * 3 =
// 27 high.
void DrawCellNumber(TRgbImage& image, int x, int y, int number) {
    const std::string digits = std::to_string(std::max(number, 0));
    const int advance = (DIGIT_COLUMNS + 1) * DIGIT_SCALE;
    const int plateWidth =
        static_cast<int>(digits.size()) * advance - DIGIT_SCALE + 2 * PLATE_PADDING;
    const int plateHeight = DIGIT_ROWS * DIGIT_SCALE + 2 * PLATE_PADDING;
    FillRect(image, x, y, plateWidth, plateHeight, 0, 0, 0);
    int left = x + PLATE_PADDING;
    for (char digit : digits) {
        const auto& glyph = DIGITS[static_cast<size_t>(digit - '0')];
        for (int row = 0; row < DIGIT_ROWS; ++row) {
            for (int column = 0; column < DIGIT_COLUMNS; ++column) {
                // The leftmost column sits in bit 4, so column c tests bit 4 - c.
                if ((glyph[row] >> (DIGIT_COLUMNS - 1 - column) & 1) == 0) continue;
                FillRect(image, left + column * DIGIT_SCALE, y + PLATE_PADDING + row * DIGIT_SCALE,
                         DIGIT_SCALE, DIGIT_SCALE, 255, 255, 255);
            }
        }
        left += advance;
    }
}

// Refuses an empty image; on an SDL failure, error receives SDL's message.
bool WriteContactSheetPng(const TRgbImage& image, const std::string& path, std::string& error) {
    if (image.Width <= 0 || image.Height <= 0) {
        error = "no frames to write";
        return false;
    }
    // SDL only reads the pixels; the surface borrows them.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(image.Pixels.data()), image.Width, image.Height, 24, image.Width * 3,
        SDL_PIXELFORMAT_RGB24);
    if (surface == nullptr) {
        error = SDL_GetError();
        return false;
    }
    const bool written = IMG_SavePNG(surface, path.c_str()) == 0;
    if (!written) error = SDL_GetError();
    SDL_FreeSurface(surface);
    return written;
}
