/*
 * Works out the decisions of the wash steps from plain numbers such as positions, times and draws,
 * without touching a scene object. The foam and polish counters and their latches belong to the
 * caller and are passed by reference, so the same variables must come back on each call; the mist
 * wiper keeps its own last point. steamstateat replays the table from steamschedule and relies on
 * its time order.
 */
#include "game/washbay/mainwash/steps_logic.hpp"

#include <cstring>

namespace game::washsteps {

int jettarget(double px, double py, const std::array<Spot, 5>& spots) {
    constexpr double r2 = kSpotRadius * kSpotRadius;
    for (int i = 0; i < 5; ++i) {
        const Spot& s = spots[i];
        if (!(s.alpha > 0.0)) continue;
        const double dx = px - s.x, dy = py - s.y;
        // Comparing squares avoids a root: an offset of (15, 20) gives 625 against 655.36 and
        // hits, while (16, 20) gives 656 and misses.
        if (dx * dx + dy * dy <= r2) return i + 1;
    }
    return 0;
}

std::array<double, 3> dirtcolour(int sheetid) {
    static constexpr int rows[16][3] = {
        {162, 30, 255}, {95, 46, 255}, {136, 236, 7}, {234, 8, 8},   {255, 246, 7}, {233, 83, 255},
        {21, 247, 255}, {255, 185, 18}, {255, 77, 18}, {116, 255, 75}, {124, 168, 255}, {255, 15, 71},
        {220, 53, 197}, {246, 137, 43}, {74, 226, 174}, {45, 162, 224},
    };
    const int i = (sheetid >= 1 && sheetid <= 16) ? sheetid - 1 : 0;
    return {rows[i][0] / 255.0, rows[i][1] / 255.0, rows[i][2] / 255.0};
}

FoamMove foammove(int& counter, bool& wrapped, const Draw& draw, int& slot) {
    // Tested before the draw, so the wrapping move uses up no random number. After slot 249 the
    // counter stands at 250, which lands here.
    if (counter > kFoamSlots) {
        counter = 1;
        wrapped = true;
        return FoamMove::none;
    }
    if (draw(1, 3) != 2) return FoamMove::none;
    slot = counter;
    ++counter;
    return wrapped ? FoamMove::reuse : FoamMove::make;
}

void pushcloud(Cloud& c, double toolx, double tooly) {
    if (c.x <= toolx) {
        c.alpha -= 0.001;
        if (c.alpha < 0.0) c.alpha = 0.0;
        c.x -= 1.0;
    }
    // A cloud level with the tool still moves, so it swings between that height and 1 beyond it.
    c.y += (c.y <= tooly) ? 1.0 : -1.0;
}

PolishMove polishmove(int& starcounter, bool& finished, const Draw& draw) {
    if (finished) return PolishMove::none;
    // With a counter starting at 1, values 1 to 30 can each yield a star and 31 falls through to
    // the finish.
    if (starcounter <= kStars) {
        const int d = draw(1, 56);
        if (d == 7 || d == 18 || d == 29) {
            ++starcounter;
            return PolishMove::star;
        }
        return PolishMove::polish;
    }
    finished = true;
    return PolishMove::finish;
}

const std::vector<SteamCue>& steamschedule() {
    static const std::vector<SteamCue> cues = {
        {1, Cue::play, {1}},
        {300, Cue::play, {2}},
        {550, Cue::start, {1}},
        {600, Cue::play, {3}},
        {850, Cue::start, {2}},
        {1150, Cue::start, {3}},
        {5000, Cue::holdturnoff, {1, 2, 3}},
        {7900, Cue::stop, {1}},
        {8000, Cue::play, {4, 1}},
        {8200, Cue::stop, {2, 3}},
        {8300, Cue::play, {5, 2, 3}},
        {8600, Cue::start, {4}},
        {8900, Cue::start, {5}},
        {13000, Cue::holdon, {1, 2, 3}},
        {13500, Cue::stop, {4}},
        {13600, Cue::playturnoff, {4}},
        {13700, Cue::stop, {5}},
        {13800, Cue::playturnoff, {5}},
        {14000, Cue::play, {2}},
        {14500, Cue::play, {1}},
        {15000, Cue::play, {3}},
        {15000, Cue::start, {2}},
        {15500, Cue::start, {1}},
        {16000, Cue::start, {3}},
    };
    return cues;
}

SteamState steamstateat(double ms) {
    SteamState st;
    for (const SteamCue& c : steamschedule()) {
        // A cue at exactly ms counts as done.
        if (c.ms > ms) break;
        for (int n : c.nozzles) {
            NozzleState& z = st.nozzles[n - 1];
            switch (c.cue) {
                // The sequence stays as the last hold left it: nozzle 1 plays "turnoff" at 8000
                // but "on" at 14500.
                case Cue::play: z.held = false; break;
                case Cue::holdturnoff: z = {"turnoff", true}; break;
                case Cue::holdon: z = {"on", true}; break;
                case Cue::playturnoff: z = {"turnoff", false}; break;
                case Cue::start: st.running[n - 1] = true; break;
                case Cue::stop: st.running[n - 1] = false; break;
            }
        }
    }
    return st;
}

const std::array<CloudFade, 8>& cloudfades() {
    static constexpr std::array<CloudFade, 8> rows{{
        {9000, 38000, 1, 3},
        {7000, 15000, 10, 1500},
        {7000, 15000, 1000, 3500},
        {9000, 23000, 100, 3500},
        {7000, 35000, 1000, 3500},
        {7000, 35000, 2000, 3500},
        {9000, 23000, 1000, 3500},
        {7000, 15000, 600, 3500},
    }};
    return rows;
}

bool MistWiper::began(double x, double y) {
    has_ = true;
    x_ = x;
    y_ = y;
    return true;
}

bool MistWiper::moved(double x, double y) {
    if (!has_) return false;
    const double dx = x - x_, dy = y - y_;
    // A refused move keeps the old point, so small moves add up: two of 5 units in one direction
    // dab on the second.
    if (dx * dx + dy * dy <= 64.0) return false;
    x_ = x;
    y_ = y;
    return true;
}

int plopdelay(const Draw& draw) {
    const int lo = draw(2666, 3333);
    const int hi = draw(12567, 13564);
    // The two bounds cannot cross, since lo is at most 3333 and hi at least 12567.
    return draw(lo, hi);
}

double plopendy(double soY, const Draw& draw) { return soY - draw(64, 128); }

}  // namespace game::washsteps
