#pragma once
// Drawing of the stage nodes other modules own, through the SDL renderer's kind drawers: an
// emitter's particles and a liquid system's particles, each as small textured squares in one
// geometry call (joining the renderer's batch where the texture and blend allow).
namespace eng {

class SdlRenderer;

void installEmitterDrawer(SdlRenderer& renderer);
void installLiquidDrawer(SdlRenderer& renderer);

}  // namespace eng
