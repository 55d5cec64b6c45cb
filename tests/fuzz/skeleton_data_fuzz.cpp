// Feeds arbitrary bytes to the skeleton reader; whatever loads is posed through every animation
// for a few frames, so the runtime meets damaged data too.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/log.hpp"
#include "engine/skeleton/animation_state.hpp"
#include "engine/skeleton/skeleton.hpp"
#include "engine/skeleton/skeleton_data.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A function-local static runs its initialiser once per process, so the silent log sink is
    // installed on the first input and stays for later ones.
    static const bool quiet = [] {
        eng::setLogSink([](std::uint64_t, std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const eng::SkeletonDataResult r = eng::loadSkeletonData(text, 0.5, "fuzz.json");
    if (!r.ok()) return 0;
    eng::Skeleton skeleton(r.value);
    eng::AnimationState state(r.value);
    std::size_t played = 0;
    for (const eng::AnimationData& anim : r.value->animations) {
        // Caps the work per input: the ninth animation ends the loop. Counting from 1 also makes
        // odd plays pass false and even plays true below.
        if (++played > 8) break;
        state.setAnimation(0, anim.name, played % 2 == 0);
        state.addAnimation(0, anim.name, false, 0.0);
        // Three steps of 0.3 advance 0.9 per animation; state and skeleton carry over into the
        // next.
        for (int i = 0; i < 3; ++i) {
            state.update(0.3);
            state.apply(skeleton);
            skeleton.updateWorldTransform();
        }
    }
    // Runs even when no animation loaded, so slots are also queried without any pose applied here.
    for (std::size_t s = 0; s < skeleton.slotCount(); ++s) {
        (void)skeleton.attachmentMatrix(static_cast<int>(s), 10, 10);
        (void)skeleton.tint(static_cast<int>(s));
    }
    return 0;
}
