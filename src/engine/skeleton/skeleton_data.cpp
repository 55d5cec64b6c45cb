/*
 * Turns skeleton JSON into one SkeletonData, finds its parts by name and evaluates the curves of
 * its timelines. loadSkeletonData() settles the version, then reads bones, slots, skins and
 * animations in that order, because later stages look names up in what earlier ones stored. Curved
 * timelines pass through readRawKeys(), which puts keys in time order, and buildCurves(), which
 * brings Bezier curves to the absolute control points sampleCurve() expects. A bad version or bone
 * ends the load with an error, while unsupported features and many smaller defects are gathered in
 * Notes and logged at the end.
 */
#include "engine/skeleton/skeleton_data.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <set>

#include "engine/core/lenient_json.hpp"
#include "engine/core/log.hpp"

namespace eng {
namespace {

using Json = nlohmann::json;

// These two numbers steer the forks in reading: v4() decides whether curve arrays are absolute or
// normalised, and whether rotation keys are kept as written or unwrapped.
struct Version {
    int major = 0;
    int minor = 0;
    bool v4() const { return major >= 4; }
};

// Everything worth one log line per file, gathered while reading.
struct Notes {
    // Features the reader does not support, such as constraints or attachments other than regions.
    // All three members are sets, so a defect repeated in a thousand keys still gives one entry.
    std::set<std::string> skipped;
    // Content left out because the bone or slot it belongs to could not be found, or because a
    // slot has no name.
    std::set<std::string> dropped;
    // Content that was kept but read differently from how it was written, such as bad colours or
    // unsorted keys.
    std::set<std::string> other;
};

// A missing key or a value of another type gives the fallback, but a number that is not finite
// gives 0 even where the fallback is 1. Callers can therefore do arithmetic on the result without
// testing for NaN or infinity.
double num(const Json& obj, const char* key, double fallback) {
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_number()) return fallback;
    const double v = it->get<double>();
    return std::isfinite(v) ? v : 0.0;
}

// Absent and not a string both come back as an empty string, so callers that must tell them apart
// test for the key first.
std::string str(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "RRGGBBAA" or "RRGGBB"; anything else reads as white.
SkeletonColor parseColor(const Json& value, Notes& notes) {
    SkeletonColor c;
    if (!value.is_string()) {
        notes.other.insert("bad colours read as white");
        return c;
    }
    const std::string& s = value.get_ref<const std::string&>();
    if (s.size() != 6 && s.size() != 8) {
        notes.other.insert("bad colours read as white");
        return c;
    }
    // Alpha starts at 1 and a six-digit colour never reaches it. "FF8000" fills three channels
    // with 1, 128 / 255 = about 0.502 and 0, and leaves the fourth opaque.
    double ch[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < s.size() / 2; ++i) {
        const int hi = hexDigit(s[2 * i]), lo = hexDigit(s[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            notes.other.insert("bad colours read as white");
            // One bad digit discards the channels already read, so a colour is never half parsed.
            return SkeletonColor{};
        }
        ch[i] = (hi * 16 + lo) / 255.0;
    }
    return {ch[0], ch[1], ch[2], ch[3]};
}

// A missing colour is normal and gives the default without a note; only a colour that is present
// but malformed is reported.
SkeletonColor colorAt(const Json& obj, const char* key, Notes& notes) {
    const auto it = obj.find(key);
    if (it == obj.end()) return {};
    return parseColor(*it, notes);
}

// "major.minor", optionally followed by more dot-separated numbers ("3.8.99"); nothing else.
std::optional<Version> parseVersion(const std::string& s) {
    std::vector<long> parts;
    std::size_t i = 0;
    while (true) {
        // Each pass reads one number of at most six digits, which keeps the value far from
        // overflow. An empty number, as in "3..8" or "4.", and a seventh digit both reject the
        // whole string.
        const std::size_t start = i;
        long value = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 6) value = value * 10 + (s[i++] - '0');
        if (i == start || (i < s.size() && s[i] >= '0' && s[i] <= '9')) return std::nullopt;
        parts.push_back(value);
        if (i == s.size()) break;
        if (s[i] != '.') return std::nullopt;
        ++i;
    }
    // Only the first two numbers are bounded and kept. "3.8.99" becomes 3 and 8, and the 99 has
    // merely to be well formed.
    if (parts.size() < 2 || parts[0] > 100 || parts[1] > 100) return std::nullopt;
    return Version{static_cast<int>(parts[0]), static_cast<int>(parts[1])};
}

// Lets through every 2.x, 3.0 to 3.8 and 4.0 to 4.2. Whatever is added here must also fit the v4()
// forks in buildCurves() and readBoneTimelines().
bool accepted(const Version& v) {
    return v.major == 2 || (v.major == 3 && v.minor <= 8) || (v.major == 4 && v.minor <= 2);
}

// Does any rotate key say "value"? Then the file is 4.x.
bool hasRotateValueKey(const Json& root) {
    // Each level is checked for its type before the search goes deeper, because this runs before
    // anything else in the file has been examined. One matching key is enough to settle the
    // answer.
    const auto anims = root.find("animations");
    if (anims == root.end() || !anims->is_object()) return false;
    for (const auto& anim : anims->items()) {
        if (!anim.value().is_object()) continue;
        const auto bones = anim.value().find("bones");
        if (bones == anim.value().end() || !bones->is_object()) continue;
        for (const auto& bone : bones->items()) {
            if (!bone.value().is_object()) continue;
            const auto rotate = bone.value().find("rotate");
            if (rotate == bone.value().end() || !rotate->is_array()) continue;
            for (const auto& key : *rotate)
                if (key.is_object() && key.contains("value")) return true;
        }
    }
    return false;
}

// The largest "time" found in a skipped timeline, so an animation still lasts as long as its file
// says. Depth-limited: real timelines nest a few levels, fuzzed ones arbitrarily deep.
void scanTimes(const Json& v, double& maxTime, int depth = 0) {
    if (depth > 8) return;
    if (v.is_object()) {
        // The time is taken at any level of the nesting. Since maxTime only grows, and the loader
        // starts it at 0, negative times have no effect.
        const auto t = v.find("time");
        if (t != v.end() && t->is_number()) {
            const double time = t->get<double>();
            if (std::isfinite(time)) maxTime = std::max(maxTime, time);
        }
        for (const auto& item : v) scanTimes(item, maxTime, depth + 1);
    } else if (v.is_array()) {
        for (const auto& item : v) scanTimes(item, maxTime, depth + 1);
    }
}

// Brings an angle into the range from -180 up to but not including 180. 350 gives 350 - 360 = -10,
// and exactly 180 gives -180, so a half turn is always taken in the negative direction.
double wrap180(double d) { return d - 360.0 * std::floor((d + 180.0) / 360.0); }

// A key as read, before its curve can be built (the curve needs the next key).
struct RawKey {
    double time = 0.0;
    // Rotation and other single values use slot 0, x and y use 0 and 1, and colours use 0 to 3 as
    // red, green, blue and alpha. An alpha timeline fills slot 3 alone.
    double values[4] = {0, 0, 0, 0};
    // Borrowed from the parsed document, which must outlive the key because buildCurves() reads
    // the curve through it.
    const Json* json = nullptr;
};

// Builds the curves of keys[i] from its raw "curve" entry. `slots` says which value slot of the key
// each animated value fills; `curveScale` multiplies the value numbers of absolute curves.
void buildCurves(std::vector<RawKey>& raw, std::vector<CurveKey>& out, const std::vector<int>& slots,
                 double curveScale, const Version& version, Notes& notes) {
    // The number of animated values, which also fixes how long an absolute curve array must be:
    // four numbers per value.
    const std::size_t n = slots.size();
    out.resize(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        CurveKey& k = out[i];
        k.time = raw[i].time;
        for (int v = 0; v < 4; ++v) k.values[v] = raw[i].values[v];
        if (i + 1 >= raw.size()) continue;  // the last key's curve covers nothing
        const RawKey& next = raw[i + 1];
        // The curve stored on a key describes the stretch from that key to the next, so both ends
        // are needed. This relies on the keys being sorted already and the values being final.
        const double t0 = raw[i].time, t3 = next.time;
        const Json& key = *raw[i].json;
        const auto c = key.find("curve");
        if (c == key.end()) continue;

        // Normalised control points (cx1, cy1, cx2, cy2), applied to every value of the key.
        std::optional<std::array<double, 4>> normalised;
        // "stepped" is the only string with an effect; any other leaves the key's curve as it was
        // constructed.
        if (c->is_string()) {
            if (c->get_ref<const std::string&>() == "stepped") {
                for (std::size_t v = 0; v < n; ++v) k.curves[slots[v]].kind = Curve::Kind::Stepped;
            }
            continue;
        }
        // In this form the four control numbers are spread over separate members of the key.
        // Omitted ones default to 0, 1 and 1, which puts the second control point on the next key.
        if (c->is_number()) {
            normalised = std::array<double, 4>{num(key, "curve", 0.0), num(key, "c2", 0.0),
                                               num(key, "c3", 1.0), num(key, "c4", 1.0)};
        } else if (c->is_array()) {
            const auto& arr = *c;
            auto at = [&](std::size_t idx) {
                const Json& e = arr[idx];
                return e.is_number() && std::isfinite(e.get<double>()) ? e.get<double>() : 0.0;
            };
            // The same array syntax means two things. Before 4.x it holds four fractions of the
            // interval, shared by every value of the key; from 4.x it holds real times and values,
            // four numbers for each.
            if (!version.v4()) {
                if (arr.size() != 4) {
                    notes.other.insert("curves of the wrong length read as linear");
                    continue;
                }
                normalised = std::array<double, 4>{at(0), at(1), at(2), at(3)};
            } else {
                // A rotate key needs 4 numbers, a translate key with x and y needs 8 and a colour
                // with alpha needs 16. The check also keeps at() inside the array.
                if (arr.size() != 4 * n) {
                    notes.other.insert("curves of the wrong length read as linear");
                    continue;
                }
                for (std::size_t v = 0; v < n; ++v) {
                    Curve& cv = k.curves[slots[v]];
                    cv.kind = Curve::Kind::Bezier;
                    cv.t1 = at(4 * v);
                    // Control values are lengths whenever the key's values are, so they take the
                    // same scale; control times do not.
                    cv.v1 = at(4 * v + 1) * curveScale;
                    cv.t2 = at(4 * v + 2);
                    cv.v2 = at(4 * v + 3) * curveScale;
                }
            }
        } else {
            continue;
        }
        if (normalised) {
            const auto& p = *normalised;
            for (std::size_t v = 0; v < n; ++v) {
                const int s = slots[v];
                // Fractions become absolute points here. With times 1 to 2, values 10 to 30 and
                // fractions 0.25, 0.5, 0.75, 1, the control points are (1.25, 20) and (1.75, 30).
                // The values already carry the load scale, so curveScale must not be applied
                // again.
                const double v0 = raw[i].values[s], dv = next.values[s] - v0;
                Curve& cv = k.curves[s];
                cv.kind = Curve::Kind::Bezier;
                cv.t1 = t0 + p[0] * (t3 - t0);
                cv.v1 = v0 + p[1] * dv;
                cv.t2 = t0 + p[2] * (t3 - t0);
                cv.v2 = v0 + p[3] * dv;
            }
        }
        // Control times inside the interval keep the curve's time monotone.
        for (std::size_t v = 0; v < n; ++v) {
            Curve& cv = k.curves[slots[v]];
            if (cv.kind != Curve::Kind::Bezier) continue;
            cv.t1 = std::clamp(cv.t1, std::min(t0, t3), std::max(t0, t3));
            cv.t2 = std::clamp(cv.t2, std::min(t0, t3), std::max(t0, t3));
        }
    }
}

// Reads the keys of one timeline array. valueOf fills a RawKey's values from its JSON object.
template <class Fill>
std::vector<RawKey> readRawKeys(const Json& arr, Fill fill, double& maxTime, Notes& notes) {
    std::vector<RawKey> raw;
    if (!arr.is_array()) return raw;
    raw.reserve(arr.size());
    for (const auto& key : arr) {
        if (!key.is_object()) continue;
        RawKey k;
        // A key without a time counts as being at 0.
        k.time = num(key, "time", 0.0);
        // Points at the element inside the array, not at a copy, so it stays valid when the raw
        // keys are sorted.
        k.json = &key;
        fill(key, k);
        maxTime = std::max(maxTime, k.time);
        raw.push_back(k);
    }
    const auto byTime = [](const RawKey& a, const RawKey& b) { return a.time < b.time; };
    // Sorting must come before unwrapping and curve building, as both work on neighbouring keys.
    // The sort is stable, so keys that share a time keep their order in the file.
    if (!std::is_sorted(raw.begin(), raw.end(), byTime)) {
        std::stable_sort(raw.begin(), raw.end(), byTime);
        notes.other.insert("unsorted keys sorted");
    }
    return raw;
}

// One row per supported timeline name. It tells the reader how many values a key holds, what a
// missing value means and whether the load scale applies.
struct BoneTimelineKind {
    const char* name;
    BoneProperty property;
    int valueCount;
    double defaultValue;
    bool scaled;  // translate values carry lengths
};

// Names are matched exactly, including case. Scale rows default to 1 so that a key omitting an
// axis leaves its size alone, while the rest default to 0.
constexpr BoneTimelineKind kBoneTimelines[] = {
    {"rotate", BoneProperty::Rotate, 1, 0.0, false},
    {"translate", BoneProperty::Translate, 2, 0.0, true},
    {"translatex", BoneProperty::TranslateX, 1, 0.0, true},
    {"translatey", BoneProperty::TranslateY, 1, 0.0, true},
    {"scale", BoneProperty::Scale, 2, 1.0, false},
    {"scalex", BoneProperty::ScaleX, 1, 1.0, false},
    {"scaley", BoneProperty::ScaleY, 1, 1.0, false},
    {"shear", BoneProperty::Shear, 2, 0.0, false},
    {"shearx", BoneProperty::ShearX, 1, 0.0, false},
    {"sheary", BoneProperty::ShearY, 1, 0.0, false},
};

void readBoneTimelines(const Json& bones, const SkeletonData& data, const Version& version, double scale,
                       AnimationData& anim, double& maxTime, Notes& notes) {
    if (!bones.is_object()) return;
    for (const auto& [boneName, timelines] : bones.items()) {
        const int bone = data.findBone(boneName);
        if (bone < 0) {
            notes.dropped.insert("timelines of unknown bone '" + boneName + "'");
            // The timeline is dropped but its times still count, so the animation keeps its full
            // length.
            scanTimes(timelines, maxTime);
            continue;
        }
        if (!timelines.is_object()) continue;
        for (const auto& [timelineName, keys] : timelines.items()) {
            const BoneTimelineKind* kind = nullptr;
            for (const auto& k : kBoneTimelines)
                if (timelineName == k.name) kind = &k;
            if (!kind) {
                notes.skipped.insert("bone '" + timelineName + "' timelines");
                scanTimes(keys, maxTime);
                continue;
            }
            // This one factor serves both the key values and, through buildCurves(), the absolute
            // control values, which keeps the curve and its end points in the same units.
            const double s = kind->scaled ? scale : 1.0;
            auto fill = [&](const Json& key, RawKey& k) {
                if (kind->property == BoneProperty::Rotate) {
                    // Either name is accepted whatever the version says, with "value" preferred
                    // when both are present.
                    k.values[0] = key.contains("value") ? num(key, "value", 0.0) : num(key, "angle", 0.0);
                } else if (kind->valueCount == 2) {
                    k.values[0] = num(key, "x", kind->defaultValue) * s;
                    k.values[1] = num(key, "y", kind->defaultValue) * s;
                } else {
                    k.values[0] = num(key, "value", kind->defaultValue) * s;
                }
            };
            std::vector<RawKey> raw = readRawKeys(keys, fill, maxTime, notes);
            if (raw.empty()) continue;
            if (kind->property == BoneProperty::Rotate && !version.v4()) {
                // Older exports turn the short way between keys: store the unwrapped angles, so
                // sampling is the same as for the newer files that store what they mean.
                double prevRaw = raw[0].values[0];
                for (std::size_t i = 1; i < raw.size(); ++i) {
                    // For raw angles 170 and then -170 the difference is -340, which wraps to 20,
                    // so the stored angles are 170 and 190 instead of a long turn back. This must
                    // happen before buildCurves(), whose control values come from the difference
                    // between stored angles.
                    const double r = raw[i].values[0];
                    raw[i].values[0] = raw[i - 1].values[0] + wrap180(r - prevRaw);
                    prevRaw = r;
                }
            }
            BoneTimeline tl;
            tl.bone = bone;
            tl.property = kind->property;
            tl.valueCount = kind->valueCount;
            const std::vector<int> slots =
                kind->valueCount == 2 ? std::vector<int>{0, 1} : std::vector<int>{0};
            buildCurves(raw, tl.keys, slots, s, version, notes);
            anim.bones.push_back(std::move(tl));
        }
    }
}

void readSlotTimelines(const Json& slots, const SkeletonData& data, const Version& version,
                       AnimationData& anim, double& maxTime, Notes& notes) {
    if (!slots.is_object()) return;
    for (const auto& [slotName, timelines] : slots.items()) {
        const int slot = data.findSlot(slotName);
        if (slot < 0) {
            notes.dropped.insert("timelines of unknown slot '" + slotName + "'");
            scanTimes(timelines, maxTime);
            continue;
        }
        if (!timelines.is_object()) continue;
        for (const auto& [timelineName, keys] : timelines.items()) {
            if (timelineName == "attachment") {
                AttachmentTimeline tl;
                tl.slot = slot;
                // Attachment keys carry no numbers, so nothing is filled in; readRawKeys() is used
                // for its sorting and for the duration.
                auto fill = [](const Json&, RawKey&) {};
                for (const RawKey& k : readRawKeys(keys, fill, maxTime, notes)) {
                    AttachmentTimeline::Key key;
                    key.time = k.time;
                    const auto name = k.json->find("name");
                    // A key whose name is absent or not a string is still stored, with the name
                    // left at its default, so the moment of the change is not lost.
                    if (name != k.json->end() && name->is_string()) key.name = name->get<std::string>();
                    tl.keys.push_back(std::move(key));
                }
                if (!tl.keys.empty()) anim.attachments.push_back(std::move(tl));
                continue;
            }
            // Which of the four colour slots are animated. This also sets the length expected of
            // an absolute curve: 16 numbers for all channels, 12 for "rgb" and 4 for "alpha".
            std::vector<int> channels;
            if (timelineName == "color" || timelineName == "rgba") {
                channels = {0, 1, 2, 3};
            } else if (timelineName == "rgb") {
                channels = {0, 1, 2};
            } else if (timelineName == "alpha") {
                channels = {3};
            } else {
                notes.skipped.insert("slot '" + timelineName + "' timelines");
                scanTimes(keys, maxTime);
                continue;
            }
            auto fill = [&](const Json& key, RawKey& k) {
                if (timelineName == "alpha") {
                    k.values[3] = num(key, "value", 1.0);
                    return;
                }
                const SkeletonColor c = colorAt(key, "color", notes);
                // All four slots are filled even for "rgb", where alpha is then ignored because
                // setsAlpha is false.
                k.values[0] = c.r;
                k.values[1] = c.g;
                k.values[2] = c.b;
                k.values[3] = c.a;
            };
            std::vector<RawKey> raw = readRawKeys(keys, fill, maxTime, notes);
            if (raw.empty()) continue;
            ColorTimeline tl;
            tl.slot = slot;
            // These flags tell the user of the timeline which slots of a key mean something; the
            // others hold filler that must not be applied.
            tl.setsRgb = timelineName != "alpha";
            tl.setsAlpha = timelineName != "rgb";
            buildCurves(raw, tl.keys, channels, 1.0, version, notes);
            anim.colors.push_back(std::move(tl));
        }
    }
}

RegionAttachment readRegion(const std::string& key, const Json& att, double scale, Notes& notes) {
    RegionAttachment r;
    r.name = key;
    // The picture's key falls back from "path" to "name" to the entry's own key in the skin, so it
    // is empty only if all three are. The attachment's name is always the entry key, since that is
    // what slots and timelines refer to.
    r.path = str(att, "path");
    if (r.path.empty()) r.path = str(att, "name");
    if (r.path.empty()) r.path = key;
    r.x = num(att, "x", 0.0) * scale;
    r.y = num(att, "y", 0.0) * scale;
    r.rotation = num(att, "rotation", 0.0);
    r.scaleX = num(att, "scaleX", 1.0);
    r.scaleY = num(att, "scaleY", 1.0);
    // Width and height stay unset when absent, which lets the skeleton fall back to the picture's
    // natural size. A member that is present but not a number is stored as 0, not as unset.
    if (att.contains("width")) r.width = num(att, "width", 0.0) * scale;
    if (att.contains("height")) r.height = num(att, "height", 0.0) * scale;
    r.color = colorAt(att, "color", notes);
    return r;
}

void readSkinAttachments(SkinData& skin, const Json& attachments, const SkeletonData& data, double scale,
                         Notes& notes) {
    if (!attachments.is_object()) return;
    for (const auto& [slotName, entries] : attachments.items()) {
        const int slot = data.findSlot(slotName);
        if (slot < 0) {
            notes.dropped.insert("skin entries of unknown slot '" + slotName + "'");
            continue;
        }
        if (!entries.is_object()) continue;
        for (const auto& [attName, att] : entries.items()) {
            if (!att.is_object()) continue;
            // A missing type means a region. A type that is present but not a string comes back
            // empty and is reported as unknown.
            const std::string type = att.contains("type") ? str(att, "type") : "region";
            if (type != "region") {
                notes.skipped.insert("'" + (type.empty() ? std::string("unknown") : type) + "' attachments");
                continue;
            }
            // The slot is stored by index, so slots must be complete before skins are read.
            skin.entries.push_back({slot, readRegion(attName, att, scale, notes)});
        }
    }
}

// Covers two ways of writing the same thing: a named mode, where whatever is not the string
// "normal" counts, and older boolean switches, where only an explicit false does. The result only
// leads to a note; the bone is read as usual.
bool isNonNormalInherit(const Json& bone) {
    for (const char* key : {"inherit", "transform"}) {
        const auto it = bone.find(key);
        if (it != bone.end() && !(it->is_string() && it->get_ref<const std::string&>() == "normal"))
            return true;
    }
    for (const char* key : {"inheritRotation", "inheritScale"}) {
        const auto it = bone.find(key);
        if (it != bone.end() && it->is_boolean() && !it->get<bool>()) return true;
    }
    return false;
}

// A readable list for the log; a damaged file could name thousands of things.
std::string joined(const std::set<std::string>& items) {
    constexpr std::size_t kShown = 8;
    std::string out;
    std::size_t shown = 0;
    for (const auto& s : items) {
        // Items come in the set's sorted order, each cut to 80 bytes. With ten items the first
        // eight are listed, followed by "and 2 more".
        if (shown == kShown) {
            out += " and " + std::to_string(items.size() - kShown) + " more";
            break;
        }
        out += (out.empty() ? "" : ", ") + s.substr(0, 80);
        ++shown;
    }
    return out;
}

}  // namespace

// A linear scan in which the first match wins. The pointer refers to an element of entries, so it
// holds only while that vector is left unchanged.
const RegionAttachment* SkinData::find(int slot, std::string_view attName) const {
    for (const Entry& e : entries)
        if (e.slot == slot && e.attachment.name == attName) return &e.attachment;
    return nullptr;
}

namespace {

template <class Items>
int findByName(const NameIndex& index, const Items& items, std::string_view name) {
    // Every name indexed (the reader's data): one lookup. Otherwise a scan from the front.
    if (index.added() == items.size()) return index.find(name);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace

// Also used while loading: the loader adds each name to the index just before it stores the bone,
// so the two counts agree again by the next lookup.
int SkeletonData::findBone(std::string_view name) const { return findByName(boneNames, bones, name); }

int SkeletonData::findSlot(std::string_view name) const { return findByName(slotNames, slots, name); }

const SkinData* SkeletonData::findSkin(std::string_view name) const {
    for (const SkinData& s : skins)
        if (s.name == name) return &s;
    return nullptr;
}

int SkeletonData::findAnimationIndex(std::string_view name) const {
    for (std::size_t i = 0; i < animations.size(); ++i)
        if (animations[i].name == name) return static_cast<int>(i);
    return -1;
}

// The pointer refers to an element of animations and is lost if that vector grows; the index from
// findAnimationIndex() survives that.
const AnimationData* SkeletonData::findAnimation(std::string_view name) const {
    const int i = findAnimationIndex(name);
    return i < 0 ? nullptr : &animations[static_cast<std::size_t>(i)];
}

double sampleCurve(const Curve& c, double t0, double v0, double t3, double v3, double time) {
    // A stepped curve holds the first value until the next key's time is reached. An interval
    // without length takes the same path, which keeps the division below from being by zero.
    if (c.kind == Curve::Kind::Stepped || t3 <= t0) return time >= t3 ? v3 : v0;
    if (c.kind == Curve::Kind::Linear) return v0 + (v3 - v0) * (time - t0) / (t3 - t0);
    // Bezier with absolute control points: find the parameter whose time matches by bisection,
    // then evaluate the value there. Both cubics in power form (Horner), and the bisection written
    // without a branch: the comparison is a coin toss for the branch predictor, and mispredictions
    // cost more than the arithmetic.
    const double ax = t3 - t0 + 3.0 * (c.t1 - c.t2), bx = 3.0 * (t0 - 2.0 * c.t1 + c.t2),
                 cx = 3.0 * (c.t1 - t0);
    // Time is measured from t0, because the cubic in ax, bx and cx leaves out its constant term;
    // the value cubic at the end adds v0 back. The search needs time to rise steadily with the
    // parameter, which buildCurves() ensures by keeping control times within the interval.
    const double target = time - t0;
    double lo = 0.0, hi = 1.0;
    // Each round halves the range, so 24 rounds narrow the parameter to about 6e-8. A time outside
    // the interval pushes it against 0 or 1, giving nearly v0 or v3, whereas the linear case would
    // extrapolate.
    for (int i = 0; i < 24; ++i) {
        const double mid = 0.5 * (lo + hi);
        const bool before = ((ax * mid + bx) * mid + cx) * mid < target;
        lo = before ? mid : lo;
        hi = before ? hi : mid;
    }
    const double u = 0.5 * (lo + hi);
    const double av = v3 - v0 + 3.0 * (c.v1 - c.v2), bv = 3.0 * (v0 - 2.0 * c.v1 + c.v2),
                 cv = 3.0 * (c.v1 - v0);
    // With times 0 to 1, values 0 to 10 and control points (0, 0) and (1, 10), av is -20, bv is 30
    // and cv is 0. At time 0.5 the parameter is 0.5 and the result is 5.
    return ((av * u + bv) * u + cv) * u + v0;
}

SkeletonDataResult loadSkeletonData(std::string_view jsonText, double scale, std::string_view nameForLog) {
    SkeletonDataResult result;
    const std::string file(nameForLog);
    // Returns a copy of the result that holds only the error. The value is set in the last step of
    // the load, so a half-built skeleton never reaches the caller.
    auto fail = [&](const std::string& why) {
        result.error = "skeleton '" + file + "': " + why;
        return result;
    };
    // A scale that is not finite would spoil every length, so it is replaced by 1 before anything
    // is read.
    if (!std::isfinite(scale)) scale = 1.0;

    std::size_t overflowed = 0;
    const Json root = parseLenientJson(jsonText, &overflowed);
    if (root.is_discarded()) return fail("not valid JSON");
    if (!root.is_object()) return fail("the top level is not an object");

    auto data = std::make_shared<SkeletonData>();
    data->scale = scale;
    Notes notes;
    if (overflowed > 0) notes.other.insert("out-of-range numbers read as 0");

    // The exporter's version decides the forks; missing, it is guessed from the rotate keys.
    Version version;
    const auto meta = root.find("skeleton");
    // A version that is missing, empty or not a string leads to the guess below, while one that is
    // stated but not accepted ends the load.
    const std::string stated = meta != root.end() && meta->is_object() ? str(*meta, "spine") : std::string();
    if (!stated.empty()) {
        const auto v = parseVersion(stated);
        if (!v || !accepted(*v)) return fail("unsupported version '" + stated + "'");
        version = *v;
        data->version = stated;
    } else {
        // One rotate key with "value" selects 4.1; otherwise 3.8 is assumed, also for files
        // without rotate keys. A wrong guess would misread curve arrays and rotations, which is
        // why it is logged.
        version = hasRotateValueKey(root) ? Version{4, 1} : Version{3, 8};
        data->version = version.v4() ? "4.1 (guessed)" : "3.8 (guessed)";
        log("skeleton '", file, "': no version stated, reading it as ", data->version);
    }

    // Bones, parents first.
    const auto bones = root.find("bones");
    if (bones == root.end() || !bones->is_array() || bones->empty()) return fail("no bones");
    for (const auto& b : *bones) {
        if (!b.is_object()) return fail("a bone is not an object");
        BoneData bone;
        bone.name = str(b, "name");
        if (bone.name.empty()) return fail("a bone has no name");
        const auto parent = b.find("parent");
        if (parent != b.end()) {
            if (!parent->is_string()) return fail("bone '" + bone.name + "' has a bad parent");
            // Looked up before this bone is added, so a bone cannot be its own parent and each
            // parent index is smaller than the child's. Skeleton::updateWorldTransform() depends
            // on that order to work in a single pass.
            bone.parent = data->findBone(parent->get_ref<const std::string&>());
            if (bone.parent < 0) {
                return fail("bone '" + bone.name + "' names parent '" + parent->get<std::string>() +
                            "', which is unknown or comes later");
            }
        }
        // Only lengths take the load scale; angles, scale factors and shear are kept as written.
        bone.length = num(b, "length", 0.0) * scale;
        bone.x = num(b, "x", 0.0) * scale;
        bone.y = num(b, "y", 0.0) * scale;
        bone.rotation = num(b, "rotation", 0.0);
        bone.scaleX = num(b, "scaleX", 1.0);
        bone.scaleY = num(b, "scaleY", 1.0);
        bone.shearX = num(b, "shearX", 0.0);
        bone.shearY = num(b, "shearY", 0.0);
        if (isNonNormalInherit(b)) notes.other.insert("inherit modes other than normal read as normal");
        // The index given is the place the bone is about to take, so this line has to come before
        // the push and the two must stay together. The same holds for slots below.
        data->boneNames.add(bone.name, static_cast<int>(data->bones.size()));
        data->bones.push_back(std::move(bone));
    }

    // Slots in setup draw order.
    const auto slots = root.find("slots");
    if (slots != root.end() && slots->is_array()) {
        for (const auto& s : *slots) {
            if (!s.is_object()) continue;
            SlotData slot;
            slot.name = str(s, "name");
            const std::string boneName = str(s, "bone");
            slot.bone = data->findBone(boneName);
            // A dropped slot leaves no gap: later slots move up, so slot indices count the kept
            // slots and not the entries in the file.
            if (slot.name.empty() || slot.bone < 0) {
                notes.dropped.insert("slot '" + slot.name + "' on unknown bone '" + boneName + "'");
                continue;
            }
            slot.color = colorAt(s, "color", notes);
            // The slot itself is kept with its main colour; only the second colour is ignored.
            if (s.contains("dark")) notes.skipped.insert("two-colour slots");
            const auto att = s.find("attachment");
            if (att != s.end() && att->is_string()) slot.attachment = att->get<std::string>();
            // An absent or unknown blend name leaves the slot's default mode without a note.
            const std::string blend = str(s, "blend");
            if (blend == "additive") {
                slot.blend = SlotBlend::Additive;
            } else if (blend == "multiply") {
                slot.blend = SlotBlend::Multiply;
            } else if (blend == "screen") {
                slot.blend = SlotBlend::Screen;
            }
            data->slotNames.add(slot.name, static_cast<int>(data->slots.size()));
            data->slots.push_back(std::move(slot));
        }
    }

    // Constraints are outside the subset.
    for (const char* key : {"ik", "transform", "path", "physics"}) {
        const auto it = root.find(key);
        if (it != root.end() && it->is_array() && !it->empty())
            notes.skipped.insert(std::string(key) + " constraints");
    }

    // Skins: an object of skins up to 3.7, an array of {name, attachments} from 3.8 on.
    const auto skins = root.find("skins");
    if (skins != root.end()) {
        if (skins->is_object()) {
            for (const auto& [name, attachments] : skins->items()) {
                SkinData skin;
                skin.name = name;
                readSkinAttachments(skin, attachments, *data, scale, notes);
                // A skin is stored even if none of its entries could be used, so it can still be
                // selected by name.
                data->skins.push_back(std::move(skin));
            }
        } else if (skins->is_array()) {
            for (const auto& s : *skins) {
                if (!s.is_object()) continue;
                SkinData skin;
                skin.name = str(s, "name");
                const auto attachments = s.find("attachments");
                if (attachments != s.end()) readSkinAttachments(skin, *attachments, *data, scale, notes);
                data->skins.push_back(std::move(skin));
            }
        }
    }

    // Animations.
    const auto anims = root.find("animations");
    if (anims != root.end() && anims->is_object()) {
        for (const auto& [name, a] : anims->items()) {
            AnimationData anim;
            anim.name = name;
            // Collects the latest key time over all timelines of this animation, including skipped
            // ones. If bones end at 1.0 and an event comes at 1.5, the duration is 1.5.
            double maxTime = 0.0;
            if (a.is_object()) {
                for (const auto& [section, content] : a.items()) {
                    if (section == "bones") {
                        readBoneTimelines(content, *data, version, scale, anim, maxTime, notes);
                    } else if (section == "slots") {
                        readSlotTimelines(content, *data, version, anim, maxTime, notes);
                    } else {
                        // ik, transform, path, physics, deform, attachments (4.x deform), drawOrder,
                        // events: skipped, but their keys still count towards the duration.
                        notes.skipped.insert("'" + section + "' timelines");
                        scanTimes(content, maxTime);
                    }
                }
            }
            anim.duration = maxTime;
            // An animation whose content is not an object is still added, with no timelines and a
            // duration of 0, so its name can be found.
            data->animations.push_back(std::move(anim));
        }
    }

    if (!notes.skipped.empty()) log("skeleton '", file, "': skipped ", joined(notes.skipped));
    if (!notes.dropped.empty()) log("skeleton '", file, "': dropped ", joined(notes.dropped));
    if (!notes.other.empty()) log("skeleton '", file, "': ", joined(notes.other));

    result.value = std::move(data);
    return result;
}

}  // namespace eng
