#include "game/boot.hpp"

#include <cstdlib>
#include <memory>

#include "engine/app/engine.hpp"
#include "game/shell/startup.hpp"

namespace game {

void boot(eng::Engine& engine, const eng::DeviceInfo& device) {
    // Kept for the whole process: scenes destroyed at the engine's shutdown still reach it.
    static std::unique_ptr<Game> running;
    running = startgame(engine, device);
}

void boot(eng::Engine& engine) {
    eng::DeviceInfo device;
    device.language = eng::detectLanguage();
    device.interfaceLanguage = device.language;
    if (const char* model = std::getenv("GLIMMERBAY_MODEL")) device.model = model;
    boot(engine, device);
}

}  // namespace game
