#include "engine/render/renderer.hpp"

#include "engine/render/renderer_internal.hpp"

#include <algorithm>
#include <cmath>

namespace eng {

SdlRenderer* sdlRendererOf(Renderer& renderer) { return renderer.asSdl(); }

PictureRef Renderer::capture(const Group& group, double contentScale) {
    const Bounds b = group.contentBounds();
    // Whole pixels per unit, like the "@2x" rule: a double-density capture measures half its
    // pixels, so its natural size is the group's size.
    const double density = contentScale >= 1.5 ? 2.0 : 1.0;
    // Checked in doubles before any cast or allocation (NaN fails too).
    const double limit = maxTexture_;
    if (!b.empty && !(std::ceil(b.width() * density) <= limit && std::ceil(b.height() * density) <= limit))
        return nullptr;
    auto pic = std::make_shared<Picture>();
    pic->isDouble = density == 2.0;
    pic->path = "capture";
    pic->pixelW = std::max(1, static_cast<int>(std::ceil(b.width() * density)));
    pic->pixelH = std::max(1, static_cast<int>(std::ceil(b.height() * density)));
    pic->rgba.assign(static_cast<std::size_t>(pic->pixelW) * pic->pixelH * 4, 0);
    pic->loaded = true;
    return pic;
}

}  // namespace eng
