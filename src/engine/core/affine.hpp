#pragma once
// A 2x3 affine matrix mapping (x, y) to (a·x + c·y + tx, b·x + d·y + ty). Angles are degrees,
// clockwise on screen (y down), as everywhere in the engine's API.
#include <cmath>

namespace eng {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

struct Affine {
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;

    static Affine identity() { return {}; }
    static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine rotateDeg(double deg) {
        const double r = deg * (M_PI / 180.0);
        const double cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }
    // Translate · rotate · scale: the transform of an object placed at (x, y).
    static Affine trs(double x, double y, double deg, double sx, double sy) {
        const double r = deg * (M_PI / 180.0);
        const double cs = std::cos(r), sn = std::sin(r);
        return {cs * sx, sn * sx, -sn * sy, cs * sy, x, y};
    }

    // (this · o): apply o first, then this.
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b,       b * o.a + d * o.b,       a * o.c + c * o.d,
                b * o.c + d * o.d,       a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Point apply(double x, double y) const { return apply(Point{x, y}); }
    double determinant() const { return a * d - b * c; }
    bool invertible() const { return std::abs(determinant()) > 1e-12 && std::isfinite(determinant()); }
    // The inverse; a singular matrix gives the zero map (everything goes to (0, 0)).
    Affine inverse() const {
        const double det = determinant();
        if (!invertible()) return {0, 0, 0, 0, 0, 0};
        const double id = 1.0 / det;
        return {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
    }
};

}  // namespace eng
