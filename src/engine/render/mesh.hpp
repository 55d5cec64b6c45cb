#pragma once
// Triangle meshes of drawn objects, built on the CPU in an object's local frame (content units).
//
// The renderer maps each vertex through the object's composed matrix and gives every vertex the
// object's colour, so a mesh carries only positions and texture coordinates. Texture coordinates
// always lie in [0, 1]: SDL_RenderGeometry refuses anything outside, so wrapping and clamping of
// image fills is done here by cutting the geometry at tile edges. Builders append; clear() keeps
// the capacity, so rebuilding a mesh every frame does not grow memory.
#include <vector>

#include "engine/core/affine.hpp"
#include "engine/display/display_object.hpp"

namespace eng {

struct MeshVertex {
    float x = 0.0f, y = 0.0f;  // local units
    float u = 0.0f, v = 0.0f;  // normalised texture coordinates, in [0, 1]
};

struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<int> indices;  // triangles, three per
    void clear() {
        vertices.clear();
        indices.clear();
    }
    bool empty() const { return indices.empty(); }
};

// A rectangle of texture coordinates (normalised).
struct UvRect {
    double u0 = 0.0, v0 = 0.0, u1 = 1.0, v1 = 1.0;
};

// One quad over box with the given texture coordinates.
void appendQuad(Mesh& mesh, const Bounds& box, const UvRect& uv);

// A cols × rows grid over the quad with corners tl, bl, br, tr (corner distortion order 1..4),
// each vertex placed by bilinear interpolation, so a non-parallelogram quad shows no diagonal seam.
void appendBilinearGrid(Mesh& mesh, Point tl, Point bl, Point br, Point tr, const UvRect& uv, int cols, int rows);

// A disc of radius r about the origin as a fan of the given number of segments (at least 3).
void appendDisc(Mesh& mesh, double radius, int segments);

// Segments per circle for a radius that spans pixelRadius pixels: fine enough to look round,
// bounded so huge circles stay cheap.
int discSegments(double pixelRadius);

// A stroke of the given width along pts: miter joins while the miter is at most 2 × width long,
// bevels beyond, butt caps. Repeated points are skipped; fewer than two distinct points draw nothing.
void appendStroke(Mesh& mesh, const std::vector<Point>& pts, double width);

// An image fill over box: tiles of (scale × box size) turned by the fill rotation about the box
// centre, shifted by the offset in tiles (positive moves the picture right and down), wrapped per
// axis (clamp stretches the edge texels). With the wobble effect the box is cut into pieces of at
// most 16 units whose inner vertices move by A·(sin 2π(t/1.5 + v), sin 2π(t/1.7 + u)) at
// timeSec, t in seconds and (u, v) the tile coordinates; border vertices stay put.
// Returns false (appending nothing) when the fill cannot be drawn (zero tile size).
bool appendTextureFill(Mesh& mesh, const Bounds& box, const TextureFill& fill, double timeSec);

}  // namespace eng
