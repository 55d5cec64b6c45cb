/*
 * Keeps the number of washed cars in a small text file in the documents folder. entry reads the
 * file and IOfunction reconciles it with the count in memory, where the larger one wins;
 * savecarcount writes the current count later on. Writes replace the file through ops_, and a
 * failed one leaves the count in memory untouched.
 */
#include "game/washbay/countfile.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "game/shell/gamestate.hpp"

namespace game {

namespace {

// Spelled out because std::isspace depends on the locale and is undefined for negative char
// values.
bool isspace_ascii(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

// Skips leading white space and stops at the first non-digit: " 12abc" gives 12, while "-5" or an
// empty text gives no value, which differs from a real 0.
CountText parsecount(std::string_view text) {
    CountText out;
    std::size_t i = 0;
    while (i < text.size() && isspace_ascii(text[i])) ++i;
    std::int64_t value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        value = value * 10 + (text[i] - '0');
        // Capping after each digit keeps the 64-bit value from overflowing, however long the
        // number is.
        if (value > kMaxCount) {
            value = kMaxCount;
            out.clamped = true;
        }
    }
    if (digits) out.value = static_cast<int>(value);
    return out;
}

// Clamps before adding, so the sum can't pass kMaxCount; -3 gives 1.
int addwashedcar(int completedcars) { return std::clamp(completedcars, 0, kMaxCount - 1) + 1; }

// 12 cars give 48; from 50 cars on it stays at 200.
double carfilloffset(int completedcars) { return 4.0 * std::clamp(completedcars, 0, 50); }

CountFileOps CountFileOps::real() {
    return {.read = [](const std::string& d, const std::string& n) { return eng::readTextFile(d, n); },
            .replace = [](const std::string& d, const std::string& n,
                          const std::string& t) { return eng::replaceFileAtomically(d, n, t); }};
}

CountFile::CountFile(Game& game, CountFileOps ops) : game_(game), ops_(std::move(ops)) {}

bool CountFile::entry() {
    dir = game_.engine.platform().documentsDir();
    path = dir + "/" + countfilename;
    savefile = ops_.read(dir, countfilename);
    return IOfunction();
}

// Expects savefile to be filled, as entry does.
bool CountFile::IOfunction() {
    int& count = game_.state.completedcars;
    count = std::clamp(count, 0, kMaxCount);
    switch (savefile.status) {
        case eng::TextFile::Status::Missing:
            return write("created");
        case eng::TextFile::Status::Error:
            // It exists but cannot be read now: leave it, the count in memory stands.
            eng::log("count file: cannot read ", path, " (", savefile.error, "); keeping ", count);
            return false;
        case eng::TextFile::Status::Text:
            break;
    }
    const CountText read = parsecount(savefile.text);
    if (!read.value) {
        eng::log("count file: no count in ", path, "; writing ", count);
        return write("healed");
    }
    const bool stale = *read.value < count;
    // File 7 and memory 5 give 7 with no write; file 5 and memory 7 keep 7 and rewrite the file.
    count = std::max(count, *read.value);
    if (read.clamped || stale) return write("updated");
    return true;
}

bool CountFile::savecarcount() { return write("saved"); }

bool CountFile::write(const char* why) {
    // Lets savecarcount work even if entry has not run yet.
    if (dir.empty()) {
        dir = game_.engine.platform().documentsDir();
        path = dir + "/" + countfilename;
    }
    const int count = std::clamp(game_.state.completedcars, 0, kMaxCount);
    if (ops_.replace(dir, countfilename, std::to_string(count) + "\n")) return true;
    eng::log("count file: not ", why, " (", path, "); the count ", count, " stays in memory");
    return false;
}

}  // namespace game
