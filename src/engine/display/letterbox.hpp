#pragma once
// The 480 x 320 content area fitted into any drawable: scale s = min(pw/480, ph/320), with the
// margins (_soX, _soY ≤ 0, possibly fractional) showing the clear colour.
namespace eng {

inline constexpr double kContentW = 480.0;
inline constexpr double kContentH = 320.0;

struct Letterbox {
    int pixelW = 480;
    int pixelH = 320;
    double scale = 1.0;
    double soX = 0.0;  // content x of the drawable's left edge
    double soY = 0.0;  // content y of the drawable's top edge

    static Letterbox fit(int pixelW, int pixelH) {
        Letterbox l;
        l.pixelW = pixelW > 0 ? pixelW : 1;
        l.pixelH = pixelH > 0 ? pixelH : 1;
        const double sx = l.pixelW / kContentW, sy = l.pixelH / kContentH;
        l.scale = sx < sy ? sx : sy;
        l.soX = -(l.pixelW / l.scale - kContentW) / 2.0;
        l.soY = -(l.pixelH / l.scale - kContentH) / 2.0;
        return l;
    }
    // Content point to drawable pixels, and back.
    double toPixelX(double x) const { return (x - soX) * scale; }
    double toPixelY(double y) const { return (y - soY) * scale; }
    double toContentX(double px) const { return px / scale + soX; }
    double toContentY(double py) const { return py / scale + soY; }
};

}  // namespace eng
