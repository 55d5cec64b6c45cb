/*
 * Loads skeleton JSON written inline, poses it and compares the numbers. Text goes through load,
 * or straight to loadSkeletonData where the error itself matters, into shared read-only data; a
 * Skeleton built on that data holds the changing pose. The central check writes one animation in
 * three export formats and expects the same pose at many times. The rest cover Bezier curves, the
 * turn from the file's y-up axes to a y-down screen, damaged files, tolerated oddities with their
 * log lines, and skins and regions.
 */
#include "engine/skeleton/skeleton_data.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/skeleton/animation_state.hpp"
#include "engine/skeleton/skeleton.hpp"
#include "support/log_capture.hpp"

namespace {

using eng::loadSkeletonData;
using eng::Skeleton;
using eng::SkeletonData;

using support::LogCapture;

// Uses EXPECT because gtest's ASSERT macros can only return from void functions. A failed load
// therefore still reaches the caller.
std::shared_ptr<const SkeletonData> load(const std::string& text, double scale = 1.0) {
    auto r = loadSkeletonData(text, scale, "fixture.json");
    EXPECT_TRUE(r.ok()) << r.error;
    return r.value;
}

// One animation ("wave") written by three exporter generations. The rotate keys go 0 -> 90 -> 340
// in the older files, which turn the short way (90 -> -20); the 4.x file stores -20 outright.
const char* kWave37 = R"({
 "skeleton": {"spine": "3.7.94"},
 "bones": [{"name": "root"},
           {"name": "arm", "parent": "root", "x": 10, "y": 4, "length": 20, "rotation": 30}],
 "slots": [{"name": "hand", "bone": "arm", "attachment": "hand", "color": "ffffffff"}],
 "skins": {"default": {"hand": {"hand": {"x": 2, "width": 8, "height": 6}, "hand2": {"path": "other/hand2"}}}},
 "animations": {"wave": {
   "bones": {"arm": {
     "rotate": [{"time": 0, "angle": 0, "curve": [0.25, 0, 0.75, 1]}, {"time": 0.5, "angle": 90},
                {"time": 1, "angle": 340}],
     "translate": [{"time": 0, "x": 0, "y": 0, "curve": [0.1, 0.2, 0.6, 0.9]}, {"time": 1, "x": 10, "y": -4}],
     "scale": [{"time": 0, "x": 1, "y": 1, "curve": "stepped"}, {"time": 0.5, "x": 2, "y": 0.5}]
   }},
   "slots": {"hand": {
     "color": [{"time": 0, "color": "ffffffff"}, {"time": 1, "color": "00000080"}],
     "attachment": [{"time": 0.5, "name": "hand2"}, {"time": 0.8, "name": null}]
   }}
 }}
})";

// Same motion, other layout: skins are a list, and a curve is spread over curve, c2, c3 and c4.
// The rotate key leaves out c2 and c4, which must read as 0 and 1 to match the older [0.25, 0,
// 0.75, 1]; the first scale key leaves out x and y, which must read as 1.
const char* kWave38 = R"({
 "skeleton": {"spine": "3.8.99"},
 "bones": [{"name": "root"},
           {"name": "arm", "parent": "root", "x": 10, "y": 4, "length": 20, "rotation": 30}],
 "slots": [{"name": "hand", "bone": "arm", "attachment": "hand"}],
 "skins": [{"name": "default", "attachments": {"hand": {"hand": {"x": 2, "width": 8, "height": 6},
                                                      "hand2": {"path": "other/hand2"}}}}],
 "animations": {"wave": {
   "bones": {"arm": {
     "rotate": [{"time": 0, "angle": 0, "curve": 0.25, "c3": 0.75}, {"time": 0.5, "angle": 90},
                {"time": 1, "angle": 340}],
     "translate": [{"time": 0, "x": 0, "y": 0, "curve": 0.1, "c2": 0.2, "c3": 0.6, "c4": 0.9},
                   {"time": 1, "x": 10, "y": -4}],
     "scale": [{"time": 0, "curve": "stepped"}, {"time": 0.5, "x": 2, "y": 0.5}]
   }},
   "slots": {"hand": {
     "color": [{"time": 0, "color": "ffffffff"}, {"time": 1, "color": "00000080"}],
     "attachment": [{"time": 0.5, "name": "hand2"}, {"time": 0.8, "name": null}]
   }}
 }}
})";

// Curves here hold absolute times and values, worked out from the older fractions. Rotate runs
// from 0 to 90 over 0.5 s, so 0.25 and 0.75 become times 0.125 and 0.375, and 0 and 1 become 0 and
// 90. Translate has four numbers for x, then four for y: 0.2 and 0.9 of 10 give 2 and 9, of -4
// give -0.8 and -3.6. A missing time means 0.
const char* kWave41 = R"({
 "skeleton": {"spine": "4.1.23"},
 "bones": [{"name": "root"},
           {"name": "arm", "parent": "root", "x": 10, "y": 4, "length": 20, "rotation": 30}],
 "slots": [{"name": "hand", "bone": "arm", "attachment": "hand"}],
 "skins": [{"name": "default", "attachments": {"hand": {"hand": {"x": 2, "width": 8, "height": 6},
                                                      "hand2": {"path": "other/hand2"}}}}],
 "animations": {"wave": {
   "bones": {"arm": {
     "rotate": [{"curve": [0.125, 0, 0.375, 90]}, {"time": 0.5, "value": 90}, {"time": 1, "value": -20}],
     "translate": [{"curve": [0.1, 2, 0.6, 9, 0.1, -0.8, 0.6, -3.6]}, {"time": 1, "x": 10, "y": -4}],
     "scale": [{"curve": "stepped"}, {"time": 0.5, "x": 2, "y": 0.5}]
   }},
   "slots": {"hand": {
     "rgba": [{"color": "ffffffff"}, {"time": 1, "color": "00000080"}],
     "attachment": [{"time": 0.5, "name": "hand2"}, {"time": 0.8, "name": null}]
   }}
 }}
})";

struct Pose {
    double rotation, x, y, scaleX, scaleY;
    eng::SkeletonColor color;
    std::string attachment;
};

// Starts each call from a fresh skeleton, so the pose of an earlier time cannot leak into a later
// one. Bone 1 is the arm and slot 0 the hand in all three fixtures. The attachment name is copied
// into a string because sk is gone after the return.
Pose poseAt(const std::shared_ptr<const SkeletonData>& data, double t) {
    Skeleton sk(data);
    const eng::AnimationData* anim = data->findAnimation("wave");
    EXPECT_NE(anim, nullptr);
    if (anim) eng::poseAnimation(*anim, t, sk);
    const eng::Bone& arm = sk.bones()[1];
    return {arm.rotation,
            arm.x,
            arm.y,
            arm.scaleX,
            arm.scaleY,
            sk.slots()[0].color,
            std::string(sk.attachmentName(0))};
}

// Brings an angle into [-180, 180), so that whole turns don't count as differences: 340 gives 340
// - 360 * floor(520 / 360) = -20.
double wrapped(double deg) { return deg - 360.0 * std::floor((deg + 180.0) / 360.0); }

TEST(SkeletonData, ThreeEncodingsOfOneAnimationPoseAlike) {
    // A read scale other than 1 also shows whether the 4.1 curve values, being lengths for
    // translate, are scaled along with the keys.
    const auto a = load(kWave37, 0.5), b = load(kWave38, 0.5), c = load(kWave41, 0.5);
    ASSERT_TRUE(a && b && c);
    for (const auto& d : {a, b, c}) EXPECT_DOUBLE_EQ(d->findAnimation("wave")->duration, 1.0);
    // The times fall on keys, between them, just before the attachment change at 0.8 and past the
    // 1 s end.
    for (double t : {0.0, 0.05, 0.2, 0.25, 0.4, 0.5, 0.6, 0.75, 0.79, 0.8, 0.95, 1.0, 1.5}) {
        const Pose pa = poseAt(a, t), pb = poseAt(b, t), pc = poseAt(c, t);
        for (const Pose* p : {&pb, &pc}) {
            EXPECT_NEAR(wrapped(p->rotation - pa.rotation), 0.0, 1e-9) << "t=" << t;
            EXPECT_NEAR(p->x, pa.x, 1e-9) << "t=" << t;
            EXPECT_NEAR(p->y, pa.y, 1e-9) << "t=" << t;
            EXPECT_EQ(p->scaleX, pa.scaleX) << "t=" << t;
            EXPECT_EQ(p->scaleY, pa.scaleY) << "t=" << t;
            EXPECT_NEAR(p->color.a, pa.color.a, 1e-9) << "t=" << t;
            EXPECT_NEAR(p->color.r, pa.color.r, 1e-9) << "t=" << t;
            EXPECT_EQ(p->attachment, pa.attachment) << "t=" << t;
        }
    }
    // Pinned values: the short way from 90 to 340 passes 35 halfway, not 215.
    EXPECT_NEAR(poseAt(a, 0.75).rotation, 30.0 + 35.0, 1e-9);
    // The older key gives 30 + 340 = 370 and the short way 30 - 20 = 10; wrapping accepts either.
    EXPECT_NEAR(wrapped(poseAt(a, 1.0).rotation), 10.0, 1e-9);
    EXPECT_NEAR(poseAt(a, 0.5).rotation, 120.0, 1e-9);
    // The ease holds back the first half: a quarter of the way in time is less than a quarter of 90.
    EXPECT_LT(poseAt(a, 0.125).rotation, 30.0 + 22.5);
    // Translate values are lengths and follow the read scale: setup 5 + 10 * 0.5.
    EXPECT_NEAR(poseAt(a, 1.0).x, 10.0, 1e-9);
    EXPECT_NEAR(poseAt(c, 1.0).y, 2.0 - 2.0, 1e-9);
    // Stepped scale, colour and attachment keys.
    EXPECT_EQ(poseAt(c, 0.49).scaleX, 1.0);
    // A stepped key takes effect at its own time, not just after it.
    EXPECT_EQ(poseAt(c, 0.5).scaleX, 2.0);
    EXPECT_NEAR(poseAt(c, 1.0).color.a, 128.0 / 255.0, 1e-12);
    // Before the first attachment key at 0.5 the slot keeps its setup attachment; the null name at
    // 0.8 reads back as empty.
    EXPECT_EQ(poseAt(c, 0.3).attachment, "hand");
    EXPECT_EQ(poseAt(c, 0.6).attachment, "hand2");
    EXPECT_EQ(poseAt(c, 0.9).attachment, "");
}

TEST(SkeletonData, BezierCurvesEvaluateWithAbsoluteControlPoints) {
    // The control points lie a third and two thirds along the straight line from (0, 0) to (1,
    // 10), so the curve must equal 10 * t. Given as fractions of the span, the values would be 1/3
    // and 2/3 instead of 10/3 and 20/3.
    const eng::Curve linearLike{eng::Curve::Kind::Bezier, 1.0 / 3.0, 10.0 / 3.0, 2.0 / 3.0, 20.0 / 3.0};
    for (double t : {0.0, 0.1, 0.5, 0.9, 1.0})
        EXPECT_NEAR(eng::sampleCurve(linearLike, 0, 0, 1, 10, t), 10 * t, 1e-6);
    // At parameter 0.5 this curve is at time 0.6875 with value 0.5, so at time 0.5 it must still
    // be lower.
    const eng::Curve easeIn{eng::Curve::Kind::Bezier, 0.5, 0.0, 1.0, 1.0};
    EXPECT_LT(eng::sampleCurve(easeIn, 0, 0, 1, 1, 0.5), 0.5);
    // Holds the first key's 3 until the second key at time 1, so 0.99 shows nothing of the 7.
    const eng::Curve stepped{eng::Curve::Kind::Stepped};
    EXPECT_EQ(eng::sampleCurve(stepped, 0, 3, 1, 7, 0.99), 3.0);
}

TEST(SkeletonData, TwoBoneChainIsYDown) {
    // The root turned +90 points up the screen; the child, a further +90, points left.
    const auto data = load(R"({"skeleton": {"spine": "3.8.99"},
        "bones": [{"name": "root", "x": 5, "y": 5, "rotation": 90},
                  {"name": "child", "parent": "root", "x": 10, "rotation": 90}],
        "slots": [{"name": "pic", "bone": "child", "attachment": "p", "color": "ff000080"}],
        "skins": [{"name": "default", "attachments": {"pic": {"p": {"width": 20, "height": 10, "color": "80808080"}}}}]
    })",
                           2.0);
    ASSERT_TRUE(data);
    // World transforms are read right after construction, with no pose or update call in between.
    Skeleton sk(data);
    const eng::Bone& root = sk.bones()[0];
    const eng::Bone& child = sk.bones()[1];
    // y up 10 becomes y down -10 (scale 2).
    EXPECT_NEAR(root.worldX, 10.0, 1e-9);
    EXPECT_NEAR(root.worldY, -10.0, 1e-9);
    // The root's x axis points up on screen.
    EXPECT_NEAR(root.a, 0.0, 1e-9);
    // a and c are the screen x and y of the bone's own x axis: (0, -1) is straight up when y grows
    // downward.
    EXPECT_NEAR(root.c, -1.0, 1e-9);
    // The child sits 20 units up the root's axis and points left.
    EXPECT_NEAR(child.worldX, 10.0, 1e-9);
    EXPECT_NEAR(child.worldY, -30.0, 1e-9);
    EXPECT_NEAR(child.a, -1.0, 1e-9);
    EXPECT_NEAR(child.c, 0.0, 1e-9);

    // The picture (natural 80 x 20) is stretched to 40 x 20 and stands upright relative to its
    // bone: its own x runs along the child's axis (left), its own y down runs... clockwise of that.
    const eng::Affine m = sk.attachmentMatrix(0, 80, 20);
    // The matrix takes picture units with the origin at the picture's centre, so (0, 0) lands on
    // the bone.
    const eng::Point centre = m.apply(0, 0);
    EXPECT_NEAR(centre.x, 10.0, 1e-9);
    EXPECT_NEAR(centre.y, -30.0, 1e-9);
    // Width 20 read at scale 2 is 40, half the natural 80, so 40 picture units become 20. Height
    // 10 becomes 20, which is the natural height, so the 10 units below stay 10.
    const eng::Point right = m.apply(40, 0);  // the picture's right edge
    EXPECT_NEAR(right.x - centre.x, -20.0, 1e-9);
    EXPECT_NEAR(right.y - centre.y, 0.0, 1e-9);
    const eng::Point below = m.apply(0, 10);  // the picture's bottom edge
    EXPECT_NEAR(below.x - centre.x, 0.0, 1e-9);
    EXPECT_NEAR(below.y - centre.y, -10.0, 1e-9);
    // A picture on an unturned root keeps its orientation on screen.
    const auto flat = load(R"({"skeleton": {"spine": "4.0.64"}, "bones": [{"name": "root"}],
        "slots": [{"name": "pic", "bone": "root", "attachment": "p"}],
        "skins": [{"name": "default", "attachments": {"pic": {"p": {"x": 3, "y": 4, "rotation": 90}}}}]})");
    Skeleton fs(flat);
    const eng::Affine fm = fs.attachmentMatrix(0, 16, 16);
    // This region has no size, so at read scale 1 one picture unit stays one unit long.
    const eng::Point c0 = fm.apply(0, 0), c1 = fm.apply(1, 0);
    EXPECT_NEAR(c0.x, 3.0, 1e-9);
    EXPECT_NEAR(c0.y, -4.0, 1e-9);
    // Turned 90 counter-clockwise in the y-up file: the picture's right now points up the screen.
    EXPECT_NEAR(c1.x - c0.x, 0.0, 1e-9);
    EXPECT_NEAR(c1.y - c0.y, -1.0, 1e-9);

    // Slot and region colours multiply channel by channel: red 1 * 128/255, green 0 * 128/255,
    // alpha 128/255 twice, about 0.252.
    const eng::SkeletonColor tint = sk.tint(0);
    EXPECT_NEAR(tint.r, 128.0 / 255.0, 1e-12);
    EXPECT_NEAR(tint.g, 0.0, 1e-12);
    EXPECT_NEAR(tint.a, (128.0 / 255.0) * (128.0 / 255.0), 1e-12);
}

TEST(SkeletonData, DamagedFilesAreErrorsNamingTheFile) {
    // Besides broken JSON, the cases cover versions outside the accepted ones, version text with
    // stray characters or no minor number, and bone lists that are missing, empty or hold a
    // nameless or non-object entry. Parent b does exist in one case, but after its child; a parent
    // has to come first.
    const char* cases[] = {
        "",
        "{",
        "[]",
        R"({"skeleton": {"spine": "3.8.99"}, "bones": [{"name": "root"}], "slots": [)",  // truncated
        R"({"skeleton": {"spine": "5.0.1"}, "bones": [{"name": "root"}]})",
        R"({"skeleton": {"spine": "4.3.0"}, "bones": [{"name": "root"}]})",
        R"({"skeleton": {"spine": "3.9.0"}, "bones": [{"name": "root"}]})",
        R"({"skeleton": {"spine": "1.5"}, "bones": [{"name": "root"}]})",
        R"({"skeleton": {"spine": "new"}, "bones": [{"name": "root"}]})",
        R"({"skeleton": {"spine": "3.8junk"}, "bones": [{"name": "root"}]})",
        R"({"skeleton": {"spine": "3.8.99-beta"}, "bones": [{"name": "root"}]})",
        R"({"skeleton": {"spine": " 3.8"}, "bones": [{"name": "root"}]})",
        R"({"skeleton": {"spine": "+3.8"}, "bones": [{"name": "root"}]})",
        R"({"skeleton": {"spine": "3."}, "bones": [{"name": "root"}]})",
        R"({"skeleton": {"spine": "3.8."}, "bones": [{"name": "root"}]})",
        R"({"skeleton": {"spine": "3"}, "bones": [{"name": "root"}]})",
        R"({"skeleton": {"spine": "3.8.99"}})",
        R"({"skeleton": {"spine": "3.8.99"}, "bones": []})",
        R"({"skeleton": {"spine": "3.8.99"}, "bones": [{"name": "a", "parent": "ghost"}]})",
        R"({"skeleton": {"spine": "3.8.99"}, "bones": [{"name": "a", "parent": "b"}, {"name": "b"}]})",
        R"({"skeleton": {"spine": "3.8.99"}, "bones": [{"x": 1}]})",
        R"({"skeleton": {"spine": "3.8.99"}, "bones": [42]})",
    };
    for (const char* text : cases) {
        const auto r = loadSkeletonData(text, 1.0, "broken.json");
        EXPECT_FALSE(r.ok()) << text;
        EXPECT_NE(r.error.find("broken.json"), std::string::npos) << text;
    }
    for (const char* v : {"2.1.27", "3.0.0", "3.8.99", "4.0.64", "4.2.11", "3.8"}) {
        const std::string text =
            std::string(R"({"skeleton": {"spine": ")") + v + R"("}, "bones": [{"name": "r"}]})";
        EXPECT_TRUE(loadSkeletonData(text, 1.0, "ok.json").ok()) << v;
    }
}

TEST(SkeletonData, SkippedAndUnknownThingsAreLoggedOncePerFileAndTheRestPlays) {
    // Must exist before load, since the lines it counts are written while the file is read.
    LogCapture log;
    const auto data = load(R"({"skeleton": {"spine": "3.8.99"},
        "bones": [{"name": "root"}, {"name": "b", "parent": "root", "transform": "noScale", "x": 1e400}],
        "slots": [{"name": "s", "bone": "b", "attachment": "r", "color": "zz00ffff"},
                  {"name": "lost", "bone": "nobody"}],
        "ik": [{"name": "leg", "bones": ["b"], "target": "root"}],
        "skins": [{"name": "default", "attachments": {
            "s": {"r": {"width": 4, "height": 4}, "m": {"type": "mesh", "uvs": []},
                  "bb": {"type": "boundingbox"}},
            "lost": {"x": {}}}}],
        "animations": {"go": {
            "bones": {"b": {"rotate": [{"time": 0.5, "angle": 10}, {"time": 0.2, "angle": 5}]},
                      "nobody": {"rotate": [{"time": 3, "angle": 1}]}},
            "slots": {"s": {"twoColor": [{"time": 0.1}]}},
            "deform": {"default": {"s": {"m": [{"time": 1.5}]}}},
            "events": [{"time": 2.5, "name": "step"}],
            "drawOrder": [{"time": 0.7}]
        }, "bent": {"bones": {"b": {"rotate": [{"angle": 0, "curve": [1, 2, 3]}, {"time": 1, "angle": 90}]}}}}
    })");
    ASSERT_TRUE(data);
    // One line for everything skipped, one for what named unknown things, one for the rest.
    EXPECT_EQ(log.count("skipped"), 1);
    EXPECT_EQ(log.count("fixture.json"), 3);
    EXPECT_EQ(log.count("mesh"), 1);
    EXPECT_EQ(log.count("ik constraints"), 1);
    // The file names nobody twice, as a slot's bone and in an animation, yet one line reports it.
    EXPECT_EQ(log.count("nobody"), 1);

    // The slot lost goes because its bone is unknown, and its attachment x goes with it. With the
    // mesh and bounding box skipped too, the skin keeps just r.
    ASSERT_EQ(data->slots.size(), 1u);
    EXPECT_EQ(data->slots[0].color, eng::SkeletonColor{});  // bad colour reads white
    EXPECT_EQ(data->bones[1].x, 0.0);                       // an out-of-range number reads 0
    const eng::SkinData* skin = data->defaultSkin();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->entries.size(), 1u);
    const eng::AnimationData* go = data->findAnimation("go");
    ASSERT_NE(go, nullptr);
    // Skipped timelines still count: the event at 2.5 s; the unknown bone's key at 3 s too.
    EXPECT_DOUBLE_EQ(go->duration, 3.0);
    ASSERT_EQ(go->bones.size(), 1u);
    EXPECT_EQ(go->bones[0].keys[0].time, 0.2);  // sorted
    // A curve of the wrong length is linear.
    const eng::AnimationData* bent = data->findAnimation("bent");
    ASSERT_NE(bent, nullptr);
    EXPECT_EQ(bent->bones[0].keys[0].curves[0].kind, eng::Curve::Kind::Linear);
}

TEST(SkeletonData, RegionsSlotsAndVersionGuess) {
    LogCapture log;
    // No version: a rotate key with "value" means 4.x, so its curve array is absolute.
    const auto data = load(R"({
        "bones": [{"name": "root", "length": 10, "scaleX": 2}],
        "slots": [{"name": "a", "bone": "root", "blend": "additive"}, {"name": "b", "bone": "root", "blend": "screen"},
                  {"name": "c", "bone": "root", "blend": "multiply", "attachment": null}],
        "skins": [{"name": "default", "attachments": {
            "a": {"k1": {"path": "pics/p1", "name": "ignored", "x": 1, "y": 2, "width": 10},
                  "k2": {"name": "pics/p2"}, "k3": {}}}},
                  {"name": "red", "attachments": {"a": {"k1": {"path": "red/p1"}}}}],
        "animations": {"spin": {"bones": {"root": {"rotate": [{"value": 0, "curve": [0.5, 0, 0.5, 100]},
                                                              {"time": 1, "value": 100}]}}}}
    })",
                           0.5);
    ASSERT_TRUE(data);
    EXPECT_EQ(log.count("4.1"), 1);
    // Length is a distance and halves with the read scale; scaleX is a factor and stays 2.
    EXPECT_EQ(data->bones[0].length, 5.0);
    EXPECT_EQ(data->bones[0].scaleX, 2.0);
    EXPECT_EQ(data->slots[0].blend, eng::SlotBlend::Additive);
    EXPECT_EQ(data->slots[1].blend, eng::SlotBlend::Screen);
    EXPECT_EQ(data->slots[2].blend, eng::SlotBlend::Multiply);
    EXPECT_FALSE(data->slots[2].attachment.has_value());
    const eng::SkinData* skin = data->defaultSkin();
    ASSERT_NE(skin, nullptr);
    // The picture path comes from path, else name, else the entry's own key: k1 has both path and
    // name, k2 just a name, k3 neither.
    const eng::RegionAttachment* k1 = skin->find(0, "k1");
    ASSERT_NE(k1, nullptr);
    EXPECT_EQ(k1->path, "pics/p1");
    EXPECT_EQ(k1->x, 0.5);
    EXPECT_EQ(k1->y, 1.0);
    EXPECT_EQ(k1->width, 5.0);
    // A width without a height is kept as such; the height stays unset and is not made up from the
    // width.
    EXPECT_FALSE(k1->height.has_value());
    EXPECT_EQ(skin->find(0, "k2")->path, "pics/p2");
    EXPECT_EQ(skin->find(0, "k3")->path, "k3");
    const eng::Curve& c = data->animations[0].bones[0].keys[0].curves[0];
    EXPECT_EQ(c.kind, eng::Curve::Kind::Bezier);
    // Read as a fraction of the 0 to 100 span, this would be 10000. Angles also ignore the read
    // scale of 0.5.
    EXPECT_EQ(c.v2, 100.0);

    // The chosen skin comes before the default one.
    Skeleton sk(data);
    sk.setAttachment(0, std::string_view("k1"));
    EXPECT_EQ(sk.picturePath(0), "pics/p1");
    EXPECT_TRUE(sk.setSkin("red"));
    EXPECT_EQ(sk.picturePath(0), "red/p1");
    EXPECT_FALSE(sk.setSkin("blue"));
    EXPECT_EQ(sk.picturePath(0), "red/p1");
    // A region without a size stretches its picture by the read scale only.
    sk.setAttachment(0, std::string_view("k3"));
    const eng::Affine m = sk.attachmentMatrix(0, 30, 30);
    EXPECT_NEAR(std::hypot(m.a, m.b), 0.5 * 2.0, 1e-12);  // read scale x the bone's scaleX
    // Names no skin holds show nothing; out-of-range slots are ignored.
    sk.setAttachment(0, std::string_view("nothing"));
    EXPECT_EQ(sk.attachment(0), nullptr);
    // The slot keeps the name even though no skin has anything for it.
    EXPECT_EQ(sk.attachmentName(0), "nothing");
    sk.setAttachment(99, std::string_view("k1"));
    EXPECT_EQ(sk.attachmentName(99), "");
}

}  // namespace
