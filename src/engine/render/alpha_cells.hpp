#pragma once
// Where a large picture is wholly clear, wholly opaque or neither, in square cells of texels, so
// a quad of it can be drawn as the parts that change the target: clear cells are left out and
// opaque ones overwrite without blending. A software rasteriser pays for every pixel it blends;
// a layer that is half sky-hole and half solid ground costs about half as much this way, and the
// rasteriser may drop what lies wholly under an overwriting part.
//
// A cell counts texels one beyond its edges (clamped to the picture), because linear filtering
// reads the neighbours of every texel it lands near: a pixel drawn inside a clear cell samples
// only clear texels, one inside an opaque cell only opaque ones, so leaving out or overwriting
// gives the same pixel as the blended quad.
#include <cstdint>
#include <vector>

#include "engine/display/display_types.hpp"
#include "engine/render/mesh.hpp"

namespace eng {

class AlphaCells {
public:
    static constexpr int kCell = 16;
    enum Kind : std::uint8_t { Clear = 0, Opaque = 1, Mixed = 2 };

    AlphaCells() = default;
    // From w × h RGBA texels (straight or premultiplied). A clear texel has alpha 0 and, when the
    // texels are premultiplied, no colour either (premultiplied colour at alpha 0 still adds light).
    AlphaCells(const std::uint8_t* rgba, int w, int h, bool premultiplied);

    bool empty() const { return cols_ == 0; }
    int cols() const { return cols_; }
    int rows() const { return rows_; }
    Kind at(int col, int row) const { return static_cast<Kind>(kinds_[static_cast<std::size_t>(row) * cols_ + col]); }
    // True when some cell is clear or opaque: splitting can save something.
    bool worthSplitting() const { return worth_; }

    // Splits the quad box (local units) showing texture rectangle uv (normalised, u0 < u1,
    // v0 < v1) into rectangles along cell edges, merged where neighbours have the same kind:
    // opaque parts into opaque, parts with partial alpha into mixed, clear parts nowhere. With
    // opaqueAsMixed the opaque parts go with the mixed ones. Outer edges keep box's and uv's
    // exact values. Appends; returns false (appending nothing) when the texture rectangle is
    // degenerate or outside the picture. The last split is kept: a picture drawn frame after
    // frame over the same box is split once.
    bool split(const Bounds& box, const UvRect& uv, bool opaqueAsMixed, Mesh& opaque, Mesh& mixed) const;

private:
    bool splitFresh(const Bounds& box, const UvRect& uv, bool opaqueAsMixed, Mesh& opaque, Mesh& mixed) const;
    struct LastSplit {
        bool valid = false, ok = false, opaqueAsMixed = false;
        Bounds box;
        UvRect uv;
        Mesh opaque, mixed;
    };
    mutable LastSplit last_;
    int w_ = 0, h_ = 0, cols_ = 0, rows_ = 0;
    bool worth_ = false;
    std::vector<std::uint8_t> kinds_;
};

}  // namespace eng
