// One input script played twice from the same start gives the same game on every frame: the
// display tree's numbers, the physics world (liquid included) and the sounds played.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/audio/virtual_backend.hpp"
#include "support/harness.hpp"

namespace {

std::uint64_t mix(std::uint64_t h, double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    h ^= bits + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

std::uint64_t treeHash(const eng::DisplayObject& o, std::uint64_t h) {
    h = mix(h, o.x());
    h = mix(h, o.y());
    h = mix(h, o.rotation());
    h = mix(h, o.xScale());
    h = mix(h, o.alpha());
    h = mix(h, o.isVisible() ? 1 : 0);
    if (const auto* g = dynamic_cast<const eng::Group*>(&o))
        for (const auto& c : g->children()) h = treeHash(*c, h);
    return h;
}

std::vector<std::uint64_t> play() {
    support::Harness h;
    h.bootGame();
    std::vector<std::uint64_t> hashes;
    auto record = [&] {
        std::uint64_t x = treeHash(*h.engine().stage(), 1);
        x = mix(x, static_cast<double>(h.engine().physics().stateHash()));
        x = mix(x, static_cast<double>(h.mixer().plays().size()));
        hashes.push_back(x);
    };
    // Title to hub, a few taps on the hub car and the speaker, then the start button.
    for (int i = 0; i < 60 * 30; ++i) {
        h.frames(1);
        record();
    }
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{240, 238}, {325, 120}, {240, 238}, {240, 130}}) {
        h.tap(x, y);
        record();
        for (int i = 0; i < 90; ++i) {
            h.frames(1);
            record();
        }
    }
    return hashes;
}

TEST(Determinism, TheSameInputGivesTheSameGameOnEveryFrame) {
    const auto first = play();
    const auto second = play();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "frame " << i;
}

}  // namespace
