#pragma once
// A picture file loaded to the CPU: its pixels (RGBA8, straight alpha) for masked hit tests,
// traced outlines and captures, and the renderer uploads a texture from them on demand.
// Once a picture read from a file has its texture, the renderer keeps only its alpha (one byte a
// pixel, enough for hit tests and outlines) and the colour is read from the file again when
// something asks for it (pixelAt, restorePixels). Headless, nothing uploads, so nothing is dropped.
// A missing file is a Picture with loaded == false; it draws as the grey "missing" box.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

struct Picture {
    std::string path;     // as the game named it
    std::string file;     // the file actually read ("@2x" variant or plain), empty if missing
    bool loaded = false;
    bool isDouble = false;  // read from an "@2x" file: natural size is half its pixels
    int pixelW = 0;
    int pixelH = 0;
    // pixelW * pixelH * 4, straight alpha; empty while only the alpha is kept (see dropPixels).
    // Mutable: reading a colour of a dropped picture reads the file again.
    mutable std::vector<std::uint8_t> rgba;
    std::vector<std::uint8_t> alpha;  // pixelW * pixelH while rgba is dropped, else empty
    mutable bool fileLost = false;    // the file could not be read again: rgba stays
    bool premultiplied = false;      // render-target results are

    // The renderer's texture (opaque to the display list) and its deleter.
    std::shared_ptr<void> texture;

    // Natural size in content units.
    double naturalW() const { return isDouble ? pixelW / 2.0 : pixelW; }
    double naturalH() const { return isDouble ? pixelH / 2.0 : pixelH; }
    // Nearest-pixel RGBA at pixel coordinates, clamped to the edge; (0,0,0,0) when missing.
    // A dropped picture is read from its file again first.
    void pixelAt(int px, int py, std::uint8_t out[4]) const;
    // Nearest-pixel alpha, clamped to the edge, from whichever copy is kept; 0 when missing.
    std::uint8_t alphaAt(int px, int py) const;
    // Every pixel's alpha, row by row (pixelW * pixelH); empty when missing.
    std::vector<std::uint8_t> alphaPlane() const;
    // True while the full colour is in memory.
    bool hasPixels() const { return rgba.size() == static_cast<std::size_t>(pixelW) * pixelH * 4 && pixelW > 0; }
    // Keeps only the alpha, if the colour can be read from the file again; true if dropped.
    bool dropPixels();
    // Reads the colour of a dropped picture from its file again; true if rgba is whole.
    bool restorePixels() const;
};

using PictureRef = std::shared_ptr<Picture>;

// Frames of a sheet: frame size and count, and the content size the file is declared to have
// (independent of its pixels, so one file serves at two sizes).
struct ImageSheet {
    PictureRef picture;
    double frameW = 0.0;
    double frameH = 0.0;
    int frameCount = 0;
    double contentW = 0.0;  // declared size of the whole sheet
    double contentH = 0.0;

    int columns() const;
    // A frame's rectangle in the picture's pixels; false for frames outside the sheet.
    bool frameRect(int frame, double& px, double& py, double& pw, double& ph) const;
};

using SheetRef = std::shared_ptr<ImageSheet>;

}  // namespace eng
