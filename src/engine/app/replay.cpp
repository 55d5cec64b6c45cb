/*
 * Converts a recorded input session between JSON text and a Replay, and deals its events out as
 * the clock advances. Parsing stops at the first fault, and event faults name the event's
 * zero-based index, so a caller gets a whole replay or none. Reading and writing share one table
 * of type names, which keeps the two directions in step. The cursor relies on the time order that
 * parsing enforces.
 */
#include "engine/app/replay.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <utility>

namespace eng {
namespace {

using Kind = ReplayEvent::Kind;

// Read by name when parsing and by kind when writing; a kind without a row here would be written
// with no "type", which parseReplay refuses.
constexpr std::array<std::pair<Kind, const char*>, 7> kTypes = {{
    {Kind::TouchDown, "down"},
    {Kind::TouchMove, "move"},
    {Kind::TouchUp, "up"},
    {Kind::BackDown, "back_down"},
    {Kind::BackUp, "back_up"},
    {Kind::FocusLost, "focus_lost"},
    {Kind::FocusGained, "focus_gained"},
}};

bool isTouch(Kind k) { return k == Kind::TouchDown || k == Kind::TouchMove || k == Kind::TouchUp; }

std::optional<LocalDate> parseDate(const std::string& s) {
    LocalDate d;
    char tail = 0;
    // The final %c is there to fail: "2026-06-15 10:00:00" converts 6 fields, but one more
    // character after the seconds makes it 7 and the date is refused.
    if (std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%d%c", &d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second,
                    &tail) != 6)
        return std::nullopt;
    if (d.year < 1970 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour < 0 ||
        d.hour > 23 || d.minute < 0 || d.minute > 59 || d.second < 0 || d.second > 59)
        return std::nullopt;
    return d;
}

// Comparisons with NaN are false, so a NaN time would pass the order check in parseReplay.
bool finiteNumber(const nlohmann::json& j) { return j.is_number() && std::isfinite(j.get<double>()); }

}  // namespace

std::optional<Replay> parseReplay(std::string_view text, std::string& error) {
    // With exceptions turned off, bad syntax comes back as a discarded value.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = "not JSON";
        return std::nullopt;
    }
    if (!doc.is_object() || !doc.contains("events") || !doc["events"].is_array()) {
        error = "no \"events\" list";
        return std::nullopt;
    }
    Replay out;
    if (doc.contains("date")) {
        // A "date" that is present but not a string fails like a malformed one; only a missing key
        // leaves the date unset.
        out.date = doc["date"].is_string() ? parseDate(doc["date"].get<std::string>()) : std::nullopt;
        if (!out.date) {
            error = "\"date\" is not YYYY-MM-DD HH:MM:SS";
            return std::nullopt;
        }
    }
    // Starting at 0 also refuses a negative first time. Equal times pass, so 16, 16, 20 is
    // accepted and 16, 15 is not.
    double last = 0.0;
    std::size_t index = 0;
    for (const nlohmann::json& e : doc["events"]) {
        const std::string at = "event " + std::to_string(index++) + ": ";
        if (!e.is_object() || !e.contains("t") || !finiteNumber(e["t"]) || !e.contains("type") ||
            !e["type"].is_string()) {
            error = at + "wants a time \"t\" and a \"type\"";
            return std::nullopt;
        }
        ReplayEvent ev;
        ev.atMs = e["t"].get<double>();
        if (ev.atMs < last) {
            error = at + "earlier than the one before";
            return std::nullopt;
        }
        last = ev.atMs;
        const std::string type = e["type"].get<std::string>();
        bool known = false;
        for (const auto& [kind, name] : kTypes)
            if (type == name) {
                ev.kind = kind;
                known = true;
            }
        if (!known) {
            error = at + "unknown type '" + type + "'";
            return std::nullopt;
        }
        if (isTouch(ev.kind)) {
            if (!e.contains("x") || !e.contains("y") || !finiteNumber(e["x"]) || !finiteNumber(e["y"])) {
                error = at + "a touch wants finite \"x\" and \"y\"";
                return std::nullopt;
            }
            ev.x = e["x"].get<double>();
            ev.y = e["y"].get<double>();
            if (e.contains("in")) {
                const nlohmann::json& in = e["in"];
                if (in == "window") {
                    ev.windowPixels = true;
                } else if (in != "design") {
                    error = at + "\"in\" is \"design\" or \"window\"";
                    return std::nullopt;
                }
            }
        }
        out.events.push_back(ev);
    }
    return out;
}

std::string writeReplay(const Replay& replay) {
    nlohmann::json doc = nlohmann::json::object();
    if (replay.date) {
        const LocalDate& d = *replay.date;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                      d.second);
        doc["date"] = buf;
    }
    nlohmann::json events = nlohmann::json::array();
    for (const ReplayEvent& ev : replay.events) {
        nlohmann::json e = {{"t", ev.atMs}};
        for (const auto& [kind, name] : kTypes)
            if (kind == ev.kind) e["type"] = name;
        if (isTouch(ev.kind)) {
            e["x"] = ev.x;
            e["y"] = ev.y;
            // Design units are what parseReplay assumes, so only window pixels need the key.
            if (ev.windowPixels) e["in"] = "window";
        }
        events.push_back(std::move(e));
    }
    doc["events"] = std::move(events);
    return doc.dump() + "\n";
}

// Stops at the first event still ahead, so a late one placed early would hold back those behind
// it. One call can return several events, or none.
std::vector<ReplayEvent> ReplayCursor::due(double nowMs) {
    std::vector<ReplayEvent> out;
    while (next_ < events_.size() && events_[next_].atMs <= nowMs + kTimeEpsilonMs) out.push_back(events_[next_++]);
    return out;
}

}  // namespace eng
