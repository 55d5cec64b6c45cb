#pragma once
// Engine-internal access to the renderer behind the Renderer seam; the game never needs it.
namespace eng {

class Renderer;
class SdlRenderer;

// The SDL renderer doing the drawing, or null (the null renderer, a renderer of the tests'
// own that wraps none).
SdlRenderer* sdlRendererOf(Renderer& renderer);

}  // namespace eng
