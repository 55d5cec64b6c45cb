#pragma once
// Many small textured squares, each with its own colour, drawn in one geometry call: the shape of
// emitter particles and liquid particles alike. Scratch storage is kept between frames.
#include <SDL.h>

#include <vector>

#include "engine/core/affine.hpp"
#include "engine/display/picture.hpp"

namespace eng {

class SdlRenderer;

class QuadBatch {
public:
    void clear() {
        verts_.clear();
        idx_.clear();
    }
    // A square of half-side `half` centred on (x, y), turned by rotationDeg, mapped through m.
    void add(const Affine& m, double x, double y, double half, double rotationDeg, SDL_Color colour);
    bool empty() const { return idx_.empty(); }
    // Draws everything added with one blend; texture may be null (untextured squares).
    void draw(SdlRenderer& renderer, Picture* texture, SDL_BlendMode mode);

private:
    std::vector<SDL_Vertex> verts_;
    std::vector<int> idx_;
};

}  // namespace eng
