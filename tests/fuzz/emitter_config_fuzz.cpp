// Feeds arbitrary bytes to the emitter loader, then runs a few frames of an emitter made from
// whatever loaded: neither may crash, hang or grow without bound.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/affine.hpp"
#include "engine/core/log.hpp"
#include "engine/particles/emitter.hpp"
#include "engine/particles/emitter_config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        eng::setLogSink([](std::uint64_t, std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const eng::EmitterConfigResult r = eng::loadEmitterConfig(text, "fuzz.json");
    if (!r.ok()) return 0;
    eng::Emitter e(*r.value, 1);
    e.setPositionMode(size % 2 ? eng::PositionMode::Absolute : eng::PositionMode::Relative);
    for (int i = 0; i < 4; ++i) e.update(1.0 / 60.0, eng::Affine::translate(i * 10.0, 0));
    e.stop();
    e.update(0.1);
    return 0;
}
