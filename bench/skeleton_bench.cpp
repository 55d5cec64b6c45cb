// One frame of four animated characters: update, apply and world transforms of 30-bone skeletons.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/skeleton/animation_state.hpp"
#include "engine/skeleton/skeleton.hpp"
#include "engine/skeleton/skeleton_data.hpp"

namespace {

// A 30-bone chain with one slot per bone and a 2 s looping animation that keys every bone's
// rotation, translation and scale with bezier curves, and every slot's colour.
std::shared_ptr<const eng::SkeletonData> makeData() {
    // One set of data serves every skeleton of the benchmark. Slots, skin entries and timelines
    // refer to bones or slots by index, so bone i, slot i and skin entry i belong together.
    auto d = std::make_shared<eng::SkeletonData>();
    d->version = "4.1";
    constexpr int kBones = 30;
    for (int i = 0; i < kBones; ++i) {
        eng::BoneData b;
        b.name = "bone" + std::to_string(i);
        // Bones 1 and 2 hang from bone 0, bones 3 and 4 from bone 1, and so on; bone 29 reaches
        // the root through 14, 6 and 2. A parent's index is lower than its child's, so parents
        // come first in the list.
        b.parent = i == 0 ? -1 : (i - 1) / 2;
        b.x = 10.0 + i;
        b.length = 20.0;
        b.rotation = 5.0 * i;
        d->bones.push_back(b);
        eng::SlotData s;
        s.name = "slot" + std::to_string(i);
        s.bone = i;
        s.attachment = "pic" + std::to_string(i);
        d->slots.push_back(s);
    }
    eng::SkinData skin;
    skin.name = "default";
    for (int i = 0; i < kBones; ++i) {
        eng::RegionAttachment r;
        r.name = r.path = "pic" + std::to_string(i);
        r.width = 30.0;
        r.height = 20.0;
        // Pairs the region with slot i under the same "pic" name that the slot gives as its
        // attachment.
        skin.entries.push_back({i, r});
    }
    d->skins.push_back(skin);

    eng::AnimationData anim;
    anim.name = "idle";
    anim.duration = 2.0;
    // Builds five keys at 0, 0.5, 1, 1.5 and 2 s that swing between base - amp and base + amp. The
    // first and last keys are equal, so the loop joins without a jump.
    auto timeline = [](int bone, eng::BoneProperty prop, int n, double base, double amp) {
        eng::BoneTimeline tl;
        tl.bone = bone;
        tl.property = prop;
        tl.valueCount = n;
        for (int k = 0; k <= 4; ++k) {
            eng::CurveKey key;
            key.time = 0.5 * k;
            for (int v = 0; v < n; ++v) {
                key.values[v] = base + (k % 2 ? amp : -amp);
                // The first control point holds this key's value and the second the next key's,
                // which gives a slow start and end. For rotation, key 0 is -15 with control points
                // (0.1, -15) and (0.4, 15), heading for 15 at 0.5 s.
                key.curves[v] = {eng::Curve::Kind::Bezier, key.time + 0.1, key.values[v], key.time + 0.4,
                                 base + (k % 2 ? -amp : amp)};
            }
            tl.keys.push_back(key);
        }
        return tl;
    };
    for (int i = 0; i < kBones; ++i) {
        anim.bones.push_back(timeline(i, eng::BoneProperty::Rotate, 1, 0.0, 15.0));
        anim.bones.push_back(timeline(i, eng::BoneProperty::Translate, 2, 0.0, 3.0));
        anim.bones.push_back(timeline(i, eng::BoneProperty::Scale, 2, 1.0, 0.1));
        eng::ColorTimeline c;
        c.slot = i;
        for (int k = 0; k <= 2; ++k) {
            eng::CurveKey key;
            key.time = 1.0 * k;
            // All four channels go from 1 to 0.5 at 1 s and back to 1 at 2 s, so the colour loops
            // smoothly too.
            for (int v = 0; v < 4; ++v) key.values[v] = k % 2 ? 0.5 : 1.0;
            c.keys.push_back(key);
        }
        anim.colors.push_back(c);
    }
    d->animations.push_back(anim);
    return d;
}

void BM_FourSkeletonsOneFrame(benchmark::State& state) {
    const auto data = makeData();
    std::vector<eng::Skeleton> skeletons;
    std::vector<eng::AnimationState> states;
    for (int i = 0; i < 4; ++i) {
        skeletons.emplace_back(data);
        states.emplace_back(data);
        states.back().setAnimation(0, "idle", true);
        // Starts the characters at 0, 0.1, 0.2 and 0.3 s, so they sample different points of the
        // curves.
        states.back().update(0.1 * i);
    }
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            // The order matters: the time moves first, apply then writes the pose for that time
            // into the skeleton, and the world transforms are worked out from that pose.
            states[i].update(1.0 / 60.0);
            states[i].apply(skeletons[i]);
            skeletons[i].updateWorldTransform();
        }
        benchmark::DoNotOptimize(skeletons[3].bones()[29].worldX);
    }
}
BENCHMARK(BM_FourSkeletonsOneFrame);

// Reading a file of n chained bones, one slot per bone and a rotate timeline per bone: every
// parent, slot and timeline names its bone, so the time grows with n, not n².
std::string manyBones(int n) {
    std::string bones, slots, timelines;
    for (int i = 0; i < n; ++i) {
        const std::string name = "\"b" + std::to_string(i) + "\"";
        // The name already carries its quotes. Bone 1 becomes
        // {"name":"b1","parent":"b0","length":2}, with a comma before it; bone 0 has neither comma
        // nor parent.
        bones += (i ? "," : "") + std::string("{\"name\":") + name +
                 (i ? ",\"parent\":\"b" + std::to_string(i - 1) + "\"" : "") + ",\"length\":2}";
        slots += (i ? "," : "") + std::string("{\"name\":\"s") + std::to_string(i) + "\",\"bone\":" + name + "}";
        timelines += (i ? "," : "") + name + ":{\"rotate\":[{\"time\":0,\"angle\":0},{\"time\":1,\"angle\":90}]}";
    }
    return "{\"skeleton\":{\"spine\":\"3.8.99\"},\"bones\":[" + bones + "],\"slots\":[" + slots +
           "],\"animations\":{\"turn\":{\"bones\":{" + timelines + "}}}}";
}

void BM_ReadManyBones(benchmark::State& state) {
    // Built outside the loop, so only the reading is timed.
    const std::string text = manyBones(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto result = eng::loadSkeletonData(text, 1.0, "many.json");
        if (!result.ok()) state.SkipWithError(result.error.c_str());
        benchmark::DoNotOptimize(result.value);
    }
    state.SetComplexityN(state.range(0));
}
// Runs 625, 1,024, 4,096, 16,384 and 40,000 bones and fits a growth curve to the times, using the
// n given to SetComplexityN.
BENCHMARK(BM_ReadManyBones)->RangeMultiplier(4)->Range(625, 40000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
