#pragma once
// The rules of the main wash's steps that need no display: which dirt spot the jet hits, the
// foam slots, the dryer's push on a steam cloud, the star polisher's count and the finish latch,
// the floor nozzles' schedule, the mist's dab spacing and the plop bubbles' draws. The scene's
// step files apply them to its objects. Draws go through a Draw so tests can script them.
#include <array>
#include <functional>
#include <vector>

namespace game::washsteps {

// A whole number from a to b, both included.
using Draw = std::function<int(int, int)>;

// [SECTION] Step 1: the jet

struct Spot {
    double x = 0.0, y = 0.0;  // centre, content units
    double alpha = 0.0;
};
// Radius of a spot's target circle: 0.4 of its 64-unit picture.
inline constexpr double kSpotRadius = 25.6;
// The jet point lies this far from the origin of the dirt-particle group.
inline constexpr double kJetDX = 4.0, kJetDY = 13.0;
// The first spot (1..5) that still shows and holds the point on or inside its circle; 0 for none.
int jettarget(double px, double py, const std::array<Spot, 5>& spots);
// The mud colour of a spot's dirt frame 1..16, as fractions; a frame outside falls back to 1.
std::array<double, 3> dirtcolour(int sheetid);

// [SECTION] Step 3: foam

inline constexpr int kFoamSlots = 249;
enum class FoamMove { none, make, reuse };
// One sponge move: decides whether it makes a new bubble in slot `counter`, reuses that slot's
// bubble (after the slots wrapped) or makes none, and advances the counter. The move that finds
// the counter past the last slot makes none and starts the slots again at 1.
// slot receives the slot used (1..249) when the move is not none.
FoamMove foammove(int& counter, bool& wrapped, const Draw& draw, int& slot);

// [SECTION] Step 7: the dryer's push

struct Cloud {
    double x = 0.0, y = 0.0, alpha = 0.0;
};
// One dryer move on a cloud: at or left of the tool it thins by 0.001 and drifts 1 left; every
// cloud moves 1 toward the tool's height.
void pushcloud(Cloud& c, double toolx, double tooly);

// [SECTION] Step 8: stars and the finish

inline constexpr int kStars = 30;
enum class PolishMove { polish, star, finish, none };
// One polisher move over the body or the window. The branch is taken on the counter's value
// when the move starts: up to 30 the move may make a star (a draw of 1..56 on 7, 18 or 29); once
// 30 stars are made the next move finishes, once (finished latches; later moves do nothing).
PolishMove polishmove(int& starcounter, bool& finished, const Draw& draw);

// [SECTION] Step 6: the floor nozzles

enum class Cue {
    play,          // the nozzles play their current sequence from its first frame
    holdturnoff,   // paused on the first frame of "turnoff"
    holdon,        // paused on the first frame of "on"
    playturnoff,   // paused, switched to "turnoff" and played
    start,         // fountains and steams start
    stop,          // fountains and steams stop
};
struct SteamCue {
    double ms;
    Cue cue;
    std::vector<int> nozzles;  // 1..5
};
// The schedule from the start of the step, in time order.
const std::vector<SteamCue>& steamschedule();
// What the schedule has done by a time (from the start of the step): which fountains (and their
// steams) run, and per nozzle its sequence and whether it is held on that sequence's first frame
// (else it was last played). Nozzles begin on "on", held.
struct NozzleState {
    const char* sequence = "on";
    bool held = true;
};
struct SteamState {
    std::array<bool, 5> running{};
    std::array<NozzleState, 5> nozzles{};
};
SteamState steamstateat(double ms);

// Cloud n (1..8)'s fade-in ranges: duration and delay in ms.
struct CloudFade {
    int durmin, durmax, delaymin, delaymax;
};
const std::array<CloudFade, 8>& cloudfades();
// The dryer's closing fade of cloud n, ms.
inline constexpr std::array<double, 8> kCloudOutMs{300, 500, 400, 600, 700, 800, 900, 1000};

// [SECTION] Step 6: the mist

// Dab spacing: a move dabs when it is more than 8 units from the last dab.
class MistWiper {
  public:
    // "began": always a dab.
    bool began(double x, double y);
    // "moved": a dab past the spacing, once a point is remembered.
    bool moved(double x, double y);

  private:
    bool has_ = false;
    double x_ = 0.0, y_ = 0.0;
};

// [SECTION] Step 4: the plop bubbles

// The launch delay of one bubble: between a lower bound of 2666..3333 and an upper bound of
// 12567..13564 ms.
int plopdelay(const Draw& draw);
// The end of a bubble's rise: beyond the visible top edge (soY) by 64..128 units, so even a
// full-size bubble (half-height 32) is gone before it is removed, on every screen shape.
double plopendy(double soY, const Draw& draw);

}  // namespace game::washsteps
