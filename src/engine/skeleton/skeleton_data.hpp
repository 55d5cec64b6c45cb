#pragma once
// What a skeleton file says: bones, slots, region attachments, skins and animations, read from the
// common JSON skeleton export (versions 2.x-3.8 and 4.0-4.2) at a scale. Immutable once loaded and
// shared by every Skeleton and AnimationState made from it. The reader is a pure function: no SDL.
//
// Conventions kept from the file: y up, angles in degrees counter-clockwise. Skeleton turns them
// into y-down world matrices. Times are seconds.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace eng {

struct SkeletonColor {
    double r = 1.0, g = 1.0, b = 1.0, a = 1.0;
    friend bool operator==(const SkeletonColor&, const SkeletonColor&) = default;
};

struct BoneData {
    std::string name;
    int parent = -1;  // index of an earlier bone; -1 for a root
    double length = 0.0, x = 0.0, y = 0.0;
    double rotation = 0.0;
    double scaleX = 1.0, scaleY = 1.0;
    double shearX = 0.0, shearY = 0.0;
};

enum class SlotBlend { Normal, Additive, Multiply, Screen };

struct SlotData {
    std::string name;
    int bone = 0;
    SkeletonColor color;
    std::optional<std::string> attachment;  // setup attachment name
    SlotBlend blend = SlotBlend::Normal;
};

struct RegionAttachment {
    std::string name;  // the key the slot and its timelines use
    std::string path;  // the picture key: the file's "path", else "name", else the map key
    double x = 0.0, y = 0.0, rotation = 0.0;
    double scaleX = 1.0, scaleY = 1.0;
    // Already multiplied by the read scale. Without a size the picture's natural size is used.
    std::optional<double> width, height;
    SkeletonColor color;
};

struct SkinData {
    struct Entry {
        int slot = 0;
        RegionAttachment attachment;
    };
    std::string name;
    std::vector<Entry> entries;
    const RegionAttachment* find(int slot, std::string_view name) const;
};

// One curve per key interval and animated value, with absolute control points.
struct Curve {
    enum class Kind { Linear, Stepped, Bezier };
    Kind kind = Kind::Linear;
    double t1 = 0.0, v1 = 0.0, t2 = 0.0, v2 = 0.0;
};

// Keys of up to four values (bone timelines use 1 or 2, colour timelines 4).
struct CurveKey {
    double time = 0.0;
    double values[4] = {0, 0, 0, 0};
    Curve curves[4];  // curves[i] covers values[i] from this key to the next
};

enum class BoneProperty {
    Rotate,     // 1 value: degrees added to the setup rotation
    Translate,  // 2 values: added to the setup x, y
    TranslateX,
    TranslateY,
    Scale,  // 2 values: multiply the setup scale
    ScaleX,
    ScaleY,
    Shear,  // 2 values: added to the setup shear
    ShearX,
    ShearY,
};

struct BoneTimeline {
    int bone = 0;
    BoneProperty property = BoneProperty::Rotate;
    int valueCount = 1;
    std::vector<CurveKey> keys;
};

// Colour keys: rgba, or only rgb, or only alpha (the unkeyed channels keep the slot's value).
struct ColorTimeline {
    int slot = 0;
    bool setsRgb = true;
    bool setsAlpha = true;
    std::vector<CurveKey> keys;  // values = r, g, b, a
};

struct AttachmentTimeline {
    struct Key {
        double time = 0.0;
        std::optional<std::string> name;  // nullopt clears the slot
    };
    int slot = 0;
    std::vector<Key> keys;
};

struct AnimationData {
    std::string name;
    double duration = 0.0;  // the largest key time, skipped timelines included
    std::vector<BoneTimeline> bones;
    std::vector<ColorTimeline> colors;
    std::vector<AttachmentTimeline> attachments;
};

// Names to indices, looked up by string_view without a copy. The first of two equal names wins,
// as a scan from the front would have it.
class NameIndex {
public:
    void add(std::string_view name, int index) {
        map_.try_emplace(std::string(name), index);
        ++added_;
    }
    // -1 if none.
    int find(std::string_view name) const {
        const auto it = map_.find(name);
        return it == map_.end() ? -1 : it->second;
    }
    // How many names were added, repeats included.
    std::size_t added() const { return added_; }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, int, Hash, std::equal_to<>> map_;
    std::size_t added_ = 0;
};

struct SkeletonData {
    std::string version;  // as the file states it, or the guess
    double scale = 1.0;
    std::vector<BoneData> bones;  // parents first
    std::vector<SlotData> slots;  // setup draw order
    std::vector<SkinData> skins;
    std::vector<AnimationData> animations;

    // Bone and slot names, filled by the reader as it adds them. Data built by hand without
    // them is still searched, by a scan.
    NameIndex boneNames;
    NameIndex slotNames;

    int findBone(std::string_view name) const;  // -1 if none
    int findSlot(std::string_view name) const;
    const SkinData* findSkin(std::string_view name) const;
    const SkinData* defaultSkin() const { return findSkin("default"); }
    const AnimationData* findAnimation(std::string_view name) const;
    int findAnimationIndex(std::string_view name) const;
};

struct SkeletonDataResult {
    std::shared_ptr<const SkeletonData> value;
    std::string error;  // names the file; empty when value is set
    bool ok() const { return value != nullptr; }
};

// Reads one skeleton file at a scale that multiplies every length: bone x, y, length; attachment
// x, y, width, height; translate values. Features outside the subset (other attachment types,
// constraints, deform, draw-order, event and two-colour timelines) are skipped with one log line
// per file; unknown bones or slots in slots and timelines are dropped and logged. Bad JSON, a
// refused version, or a bone whose parent is unknown or comes later is an error (not logged here:
// the caller logs it and falls back to an empty skeleton). Never throws.
SkeletonDataResult loadSkeletonData(std::string_view jsonText, double scale, std::string_view nameForLog);

// Samples a curve interval: value at `time` between key (t0, v0) and key (t3, v3).
double sampleCurve(const Curve& c, double t0, double v0, double t3, double v3, double time);

}  // namespace eng
