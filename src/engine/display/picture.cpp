/*
 * Answers colour and alpha lookups from whichever copy of the pixels a picture holds, and maps
 * sheet frames to pixel rectangles. After dropPixels swaps rgba for an alpha plane, alphaAt and
 * alphaPlane read that plane, while pixelAt first asks restorePixels for the colour.
 */
#include "engine/display/picture.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/numbers.hpp"

namespace eng {

void Picture::pixelAt(int px, int py, std::uint8_t out[4]) const {
    // An empty rgba beside a filled alpha marks a dropped picture; if rgba is still empty
    // afterwards, the next check gives transparent black.
    if (rgba.empty() && !alpha.empty()) restorePixels();
    if (!loaded || pixelW <= 0 || pixelH <= 0 || rgba.empty()) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    px = std::clamp(px, 0, pixelW - 1);
    py = std::clamp(py, 0, pixelH - 1);
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(py) * pixelW + px) * 4];
    std::copy(p, p + 4, out);
}

std::uint8_t Picture::alphaAt(int px, int py) const {
    if (!loaded || pixelW <= 0 || pixelH <= 0) return 0;
    px = std::clamp(px, 0, pixelW - 1);
    py = std::clamp(py, 0, pixelH - 1);
    const std::size_t i = static_cast<std::size_t>(py) * pixelW + px;
    if (hasPixels()) return rgba[i * 4 + 3];
    return i < alpha.size() ? alpha[i] : 0;
}

std::vector<std::uint8_t> Picture::alphaPlane() const {
    if (!loaded || pixelW <= 0 || pixelH <= 0) return {};
    const std::size_t n = static_cast<std::size_t>(pixelW) * pixelH;
    if (!hasPixels()) return alpha.size() == n ? alpha : std::vector<std::uint8_t>{};
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = rgba[4 * i + 3];
    return out;
}

bool Picture::dropPixels() {
    // Only what the file gives back exactly: not captures, texts or changed pixels.
    if (file.empty() || fileLost || premultiplied || !loaded || !hasPixels()) return false;
    // Must come before the clear, since alphaPlane takes the alpha out of rgba here.
    alpha = alphaPlane();
    rgba.clear();
    rgba.shrink_to_fit();
    return true;
}

int ImageSheet::columns() const {
    if (frameW <= 0.0) return 0;
    // The 1e-9 lets a quotient of 2.9999999999 still count as 3 columns.
    return std::max(1, clampToInt<int>(std::floor(contentW / frameW + 1e-9)));
}

bool ImageSheet::frameRect(int frame, double& px, double& py, double& pw, double& ph) const {
    const int cols = columns();
    if (frame < 1 || frame > frameCount || cols == 0 || !picture) return false;
    // Frames count from 1, row by row: with 4 columns, frame 6 gives i = 5, so column 1, row 1.
    const int i = frame - 1;
    const double cx = (i % cols) * frameW;
    const double cy = (i / cols) * frameH;
    // A sheet declared 100 units wide over 200 pixels gives sx = 2, so a 25-unit frame spans 50
    // pixels.
    const double sx = (contentW > 0 && picture->pixelW > 0) ? picture->pixelW / contentW : 1.0;
    const double sy = (contentH > 0 && picture->pixelH > 0) ? picture->pixelH / contentH : 1.0;
    px = cx * sx;
    py = cy * sy;
    pw = frameW * sx;
    ph = frameH * sy;
    return true;
}

}  // namespace eng
