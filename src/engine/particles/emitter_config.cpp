/*
 * Builds an EmitterConfig from the JSON text of a particle file. Only text that is not JSON, or
 * whose top level is not an object, gives an error; missing or unusable keys fall back to
 * defaults. loadEmitterConfig() reads the keys through one KeyReader, which collects those with
 * non-finite numbers for a single log line at the end. Along the way it flips signs for screen
 * space, limits the particle count, sizes and lifespan, and matches the blend factors to a named
 * blend.
 */
#include "engine/particles/emitter_config.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/lenient_json.hpp"
#include "engine/core/log.hpp"

namespace eng {
namespace {

using Json = nlohmann::json;

// Reads keys from the flat object and remembers which ones held non-finite numbers, so the file
// gets one log line rather than one per key.
class KeyReader {
  public:
    explicit KeyReader(const Json& obj) : obj_(obj) {}

    // The number under `key`, or nullopt when the key is absent or not number-like.
    std::optional<double> find(const char* key) {
        const auto it = obj_.find(key);
        if (it == obj_.end()) return std::nullopt;
        std::optional<double> v;
        if (it->is_number()) {
            v = it->get<double>();
        } else if (it->is_boolean()) {
            v = it->get<bool>() ? 1.0 : 0.0;
        } else if (it->is_string()) {
            v = parseNumber(it->get_ref<const std::string&>());
        }
        // A non-finite number counts as present with value 0, so the caller's fallback is not
        // used: a duration quoted as "inf" reads as 0, not -1.
        if (v && !std::isfinite(*v)) {
            nonFinite_.push_back(key);
            v = 0.0;
        }
        return v;
    }

    double number(const char* key, double fallback = 0.0) { return find(key).value_or(fallback); }

    // The first of several spellings that is present.
    double number(std::initializer_list<const char*> keys, double fallback = 0.0) {
        // A spelling whose value is not number-like counts as absent, so the next one is tried.
        for (const char* k : keys) {
            if (auto v = find(k)) return *v;
        }
        return fallback;
    }

    std::string string(const char* key) const {
        const auto it = obj_.find(key);
        if (it == obj_.end() || !it->is_string()) return {};
        return it->get<std::string>();
    }

    const std::vector<std::string>& nonFinite() const { return nonFinite_; }

  private:
    // Files written by hand sometimes quote their numbers; the whole string must be the number.
    static std::optional<double> parseNumber(const std::string& s) {
        std::size_t start = s.find_first_not_of(" \t");
        std::size_t end = s.find_last_not_of(" \t");
        // A blank string has no first character to find; without this return, substr() would throw
        // on npos.
        if (start == std::string::npos) return std::nullopt;
        const std::string trimmed = s.substr(start, end - start + 1);
        char* stop = nullptr;
        const double v = std::strtod(trimmed.c_str(), &stop);
        // Anything left after the number rejects the whole string: "12.5" reads, "12px" does not.
        if (stop != trimmed.c_str() + trimmed.size()) return std::nullopt;
        return v;
    }

    // Held by reference, so the parsed object must outlive the reader.
    const Json& obj_;
    std::vector<std::string> nonFinite_;
};

// The cast is only defined for values in int range, which blendForFactors() checks first.
// Comparing back rejects fractions: 770.5 casts to 770 and differs.
bool isGlFactor(double v) {
    switch (static_cast<int>(v)) {
        case 0:
        case 1:
        case 768:
        case 769:
        case 770:
        case 771:
        case 772:
        case 773:
        case 774:
        case 775:
            return static_cast<double>(static_cast<int>(v)) == v;
        default:
            return false;
    }
}

// Joins prefix and channel, so "startColor" reads "startColorRed" and so on. A missing channel
// reads 0, alpha included. Nothing is clamped here; Emitter::spawn() does that after adding the
// variance.
Rgba readColor(KeyReader& in, const char* prefix) {
    const std::string p(prefix);
    Rgba c;
    c.r = in.number((p + "Red").c_str());
    c.g = in.number((p + "Green").c_str());
    c.b = in.number((p + "Blue").c_str());
    c.a = in.number((p + "Alpha").c_str());
    return c;
}

}  // namespace

// nullopt means that a value is not an accepted factor, Custom that both are but the pair has no
// name of its own. So 770/771 gives Normal, 770/770 Custom and 770/5 nullopt. NaN fails the range
// test and gives nullopt.
std::optional<ParticleBlend> blendForFactors(double source, double destination) {
    // Guard the int conversion below: anything outside the enum range is simply unknown.
    if (!(source >= 0.0 && source <= 775.0) || !(destination >= 0.0 && destination <= 775.0))
        return std::nullopt;
    if (!isGlFactor(source) || !isGlFactor(destination)) return std::nullopt;
    const int s = static_cast<int>(source);
    const int d = static_cast<int>(destination);
    if ((s == 770 || s == 1) && d == 771) return ParticleBlend::Normal;
    if (s == 770 && d == 1) return ParticleBlend::Additive;
    if (s == 1 && d == 1) return ParticleBlend::AdditiveOneOne;
    if ((s == 774 && d == 0) || (s == 0 && d == 768)) return ParticleBlend::Modulate;
    if (s == 774 && d == 771) return ParticleBlend::Multiply;
    return ParticleBlend::Custom;
}

EmitterConfigResult loadEmitterConfig(std::string_view jsonText, std::string_view nameForLog) {
    EmitterConfigResult result;
    std::size_t overflowed = 0;
    const Json root = parseLenientJson(jsonText, &overflowed);
    if (root.is_discarded()) {
        result.error = "emitter '" + std::string(nameForLog) + "': not valid JSON";
        return result;
    }
    if (!root.is_object()) {
        result.error = "emitter '" + std::string(nameForLog) + "': the top level is not an object";
        return result;
    }

    KeyReader in(root);
    EmitterConfig c;

    const double maxParticles = in.number("maxParticles");
    // Clamped as a double first, since casting an out-of-range double to int is undefined.
    // Fractions are cut off, so 12.9 gives 12; a missing key gives 0, which emits nothing.
    c.maxParticles = static_cast<int>(std::clamp(maxParticles, 0.0, double(EmitterConfig::kMaxParticles)));
    // The default of -1 means no time limit, as Emitter treats a negative duration.
    c.duration = in.number("duration", -1.0);

    const double type = in.number("emitterType");
    if (type == 1.0) {
        c.type = EmitterType::Radial;
    } else {
        c.type = EmitterType::Gravity;
        if (type != 0.0) log("emitter '", nameForLog, "': unknown emitterType ", type, ", using gravity");
    }

    c.sourcePositionVarianceX = in.number("sourcePositionVariancex");
    c.sourcePositionVarianceY = in.number("sourcePositionVariancey");

    // The editors export y up with counter-clockwise angles; convert once so the runtime works in
    // screen space.
    c.angle = -in.number("angle");
    // Variances keep their sign, since the draw they scale runs evenly to both sides of zero.
    c.angleVariance = in.number("angleVariance");
    c.speed = in.number("speed");
    c.speedVariance = in.number("speedVariance");
    c.gravityX = in.number("gravityx");
    c.gravityY = -in.number("gravityy");
    c.radialAcceleration = in.number("radialAcceleration");
    c.radialAccelVariance = in.number("radialAccelVariance");
    c.tangentialAcceleration = -in.number("tangentialAcceleration");
    c.tangentialAccelVariance = in.number("tangentialAccelVariance");
    c.rotationIsDir = in.number("rotationIsDir") != 0.0;

    c.maxRadius = in.number("maxRadius");
    c.maxRadiusVariance = in.number("maxRadiusVariance");
    c.minRadius = in.number("minRadius");
    c.minRadiusVariance = in.number("minRadiusVariance");
    c.rotatePerSecond = -in.number("rotatePerSecond");
    c.rotatePerSecondVariance = in.number("rotatePerSecondVariance");

    // The floor applies to the mean only; a large variance can still draw a life of zero or less,
    // which Emitter::spawn() drops.
    c.particleLifespan =
        std::max(EmitterConfig::kMinLifespan, in.number({"particleLifespan", "particleLifeSpan"}));
    c.particleLifespanVariance = in.number({"particleLifespanVariance", "particleLifeSpanVariance"});

    c.startParticleSize = std::max(0.0, in.number("startParticleSize"));
    c.startParticleSizeVariance = in.number("startParticleSizeVariance");
    const double finish = in.number("finishParticleSize");
    // The same-as-start value is tested before the clamp so that it passes through unchanged;
    // other negative sizes become 0.
    c.finishParticleSize = finish == EmitterConfig::kSameAsStartSize ? finish : std::max(0.0, finish);
    c.finishParticleSizeVariance = in.number({"finishParticleSizeVariance", "FinishParticleSizeVariance"});

    c.rotationStart = in.number("rotationStart");
    c.rotationStartVariance = in.number("rotationStartVariance");
    c.rotationEnd = in.number("rotationEnd");
    c.rotationEndVariance = in.number("rotationEndVariance");

    c.startColor = readColor(in, "startColor");
    c.startColorVariance = readColor(in, "startColorVariance");
    c.finishColor = readColor(in, "finishColor");
    c.finishColorVariance = readColor(in, "finishColorVariance");

    const double src = in.number("blendFuncSource", 770.0);
    const double dst = in.number("blendFuncDestination", 771.0);
    // The integer casts are exact, because blendForFactors() accepts only whole numbers from 0 to
    // 775. On failure the blend fields keep the defaults of EmitterConfig.
    if (const auto blend = blendForFactors(src, dst)) {
        c.blend = *blend;
        c.blendSource = static_cast<GlBlendFactor>(static_cast<int>(src));
        c.blendDestination = static_cast<GlBlendFactor>(static_cast<int>(dst));
    } else {
        log("emitter '", nameForLog, "': unknown blend factors ", src, "/", dst, ", using 770/771");
    }

    c.textureFileName = in.string("textureFileName");

    // Keys appear in reading order, followed by the parser's count, for example "angle, speed, 2
    // out-of-range number(s)".
    if (!in.nonFinite().empty() || overflowed > 0) {
        std::string what;
        for (const std::string& k : in.nonFinite()) what += (what.empty() ? "" : ", ") + k;
        if (overflowed > 0) {
            what += (what.empty() ? "" : ", ") + std::to_string(overflowed) + " out-of-range number(s)";
        }
        log("emitter '", nameForLog, "': non-finite numbers read as 0: ", what);
    }

    result.value = std::move(c);
    return result;
}

}  // namespace eng
