#pragma once
// A contact sheet: frames of a run shrunk into the cells of one grid, each cell numbered in its
// top-left corner, so that a whole scripted play can be looked at in one picture. Pure pixel
// work on RGB rows; only WriteContactSheetPng touches a file.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct TRgbImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;  // RGB rows, 3 bytes a pixel, no padding
};

// `rgb` shrunk (or stretched) to `width` by `height`, each target pixel the average of the source
// area it covers.
TRgbImage ResizeRgb(std::span<const uint8_t> rgb, int sourceWidth, int sourceHeight, int width,
                    int height);

class TContactSheet {
  public:
    static constexpr int CELL_WIDTH = 256;
    static constexpr int CELL_HEIGHT = 192;
    static constexpr int COLUMNS = 4;
    static constexpr int GAP = 4;

    // Adds a frame as the next cell; cells are numbered from 1 in the order they are added.
    // A frame whose size does not match its bytes is added as a black cell.
    void AddFrame(std::span<const uint8_t> rgb, int width, int height);
    int Count() const { return static_cast<int>(m_Cells.size()); }

    // The grid, COLUMNS wide (fewer when there are fewer frames), dark between the cells.
    TRgbImage Compose() const;

  private:
    std::vector<TRgbImage> m_Cells;
};

// Draws `number` in white block digits on a black plate with its top-left corner at (x, y).
void DrawCellNumber(TRgbImage& image, int x, int y, int number);

// False with `error` set when the file cannot be written.
bool WriteContactSheetPng(const TRgbImage& image, const std::string& path, std::string& error);
