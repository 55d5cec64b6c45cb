// The carousel on the real scene, driven by real touches: the release rules, the poses a step, a
// settle and an arrival leave, the drag, the swipe channels and the stored selection.
#include <cmath>

#include "carselection_fixture.hpp"

namespace {

using carseltest::CarSelFixture;
using eng::TouchPhase;

// Each test starts from a scene that is already playing, and reads results back through rotations,
// badge alphas, play records and the current car. A touch travel is positive to the right: a
// release far enough left brings the next car to the front, far enough right the previous one.
// Sound plays and choices are running totals, so tests compare them before and after a touch.
class CarouselTest : public CarSelFixture {
  protected:
    void SetUp() override {
        boot();
        arrive();
        // Choosing is the scene's (tested there); here it is only counted.
        carousel().onchoose = [this] { ++chosen_; };
        // Lets the start-wash button finish its rise, so that later pose checks don't catch it
        // halfway.
        h_->advance(600);
    }
    int swipes() { return playsOf("sounds/slide-1.wav"); }
    int chosen_ = 0;
};

// Runs every mix of car, gate, end phase and travel, 84 in all. The first, a middle and the last
// car cover both ends of the row, where a long swipe has nowhere to go.
TEST_F(CarouselTest, ReleaseRules) {
    enum Want { Next, Previous, Settle, Choose };
    // The values sit on both sides of each limit: 40 still settles and 41 steps, while a travel of
    // 3 is already too much for a tap.
    const double travels[] = {-41, -40, -3, 0, 3, 40, 41};
    for (int car : {1, 5, 21})
        for (int gate : {0, 1})
            for (TouchPhase phase : {TouchPhase::Ended, TouchPhase::Cancelled})
                for (double d : travels) {
                    // Settle stands unless a rule below replaces it. At car 21 a travel of -41
                    // stays a settle, at car 5 it gives Next. The gate matters only to a travel of
                    // 0: shut, even that merely settles.
                    Want want = Settle;
                    if (d < -40 && car < 21) want = Next;
                    if (d > 40 && car > 1) want = Previous;
                    if (d == 0 && gate == 1) want = Choose;
                    // The round before may have stepped to another car, so both the car and the
                    // gate are set afresh.
                    carousel().jumptocar(car);
                    game().state.buttonsactive = gate;
                    const int swipesBefore = swipes();
                    const int chosenBefore = chosen_;
                    swipe(d, phase);
                    const std::string what = "car " + std::to_string(car) + " gate " + std::to_string(gate) + " " +
                                             eng::phaseName(phase) + " D " + std::to_string(d);
                    const int expectedCar = want == Next ? car + 1 : want == Previous ? car - 1 : car;
                    EXPECT_EQ(carousel().currentcar(), expectedCar) << what;
                    EXPECT_EQ(swipes() - swipesBefore, want == Next || want == Previous ? 1 : 0) << what;
                    EXPECT_EQ(chosen_ - chosenBefore, want == Choose ? 1 : 0) << what;
                    EXPECT_FALSE(engine().touches().focus()) << what << ": the focus is released";
                }
}

TEST_F(CarouselTest, AStepLeavesTheRestPosesAndTheIncomingCarsTween) {
    carousel().jumptocar(5);
    swipe(-60);
    ASSERT_EQ(carousel().currentcar(), 6);
    // The outgoing car swings out: its tween took its start (0) before it was put at -90.
    h_->frames(2);
    EXPECT_GT(rotation(5), -90.0);
    EXPECT_LT(rotation(5), 0.0);
    h_->advance(600);
    EXPECT_DOUBLE_EQ(rotation(5), -90.0);
    EXPECT_DOUBLE_EQ(rotation(6), 0.0);
    EXPECT_DOUBLE_EQ(rotation(7), 90.0);
    EXPECT_DOUBLE_EQ(badge(5), 0.0);
    EXPECT_DOUBLE_EQ(badge(6), 1.0);
    EXPECT_DOUBLE_EQ(badge(7), 0.0);
    // Cars turned aside are hidden by their rotation alone; their groups stay opaque.
    for (int k : {5, 6, 7}) EXPECT_DOUBLE_EQ(carousel().group(k)->alpha(), 1.0);
    EXPECT_DOUBLE_EQ(gfx("btn_startwash")->y(), L().goalpos);

    swipe(60);
    ASSERT_EQ(carousel().currentcar(), 5);
    h_->advance(600);
    EXPECT_DOUBLE_EQ(rotation(4), -90.0);
    EXPECT_DOUBLE_EQ(rotation(5), 0.0);
    EXPECT_DOUBLE_EQ(rotation(6), 90.0);
    EXPECT_DOUBLE_EQ(badge(5), 1.0);
    EXPECT_DOUBLE_EQ(badge(6), 0.0);
}

// A settle's last tween is the car after the front car, or the one before it at car 21: a drag
// cancelling it leaves that car off its rest pose while the others settle.
TEST_F(CarouselTest, ASettleKeepsItsLastTweenOnTheNeighbour) {
    struct Case {
        int car;
        int held;  // the car whose tween lastcartween holds
    };
    // Car 1 has no car before it and car 21 none after it, so group() gives nothing there and the
    // loops skip that index.
    for (const Case c : {Case{1, 2}, Case{2, 3}, Case{21, 20}}) {
        carousel().jumptocar(c.car);
        // Moves each car 10 degrees off its rest pose so the settle has a way to go. For car 2 the
        // three start at -80, 10 and 100 and should end at -90, 0 and 90, except car 3, which is
        // stopped near 100.
        for (int k : {c.car - 1, c.car, c.car + 1})
            if (auto g = carousel().group(k)) g->setRotation(g->rotation() + 10);
        swipe(20);  // settles
        ASSERT_EQ(carousel().currentcar(), c.car);
        // Has to come before time moves on: once the tween had finished, the car would already be
        // at rest and the cancel would show nothing.
        carousel().cancellastcartween();
        h_->advance(600);
        for (int k : {c.car - 1, c.car, c.car + 1}) {
            if (!carousel().group(k)) continue;
            const double rest = k < c.car ? -90 : (k > c.car ? 90 : 0);
            if (k == c.held)
                EXPECT_NE(rotation(k), rest) << "car " << c.car << ": car " << k << " stopped where it was";
            else
                EXPECT_DOUBLE_EQ(rotation(k), rest) << "car " << c.car << ": car " << k;
        }
        EXPECT_DOUBLE_EQ(badge(c.car), 1.0);
    }
}

// No time passes between the jump and the checks, so a jump that used tweens would fail here.
TEST_F(CarouselTest, JumpToCarPutsEveryCarAtItsRestPoseAtOnce) {
    for (int n : {1, 2, 21}) {
        carousel().jumptocar(n);
        EXPECT_EQ(carousel().currentcar(), n);
        for (int k = 1; k <= 21; ++k) {
            EXPECT_DOUBLE_EQ(rotation(k), k < n ? -90.0 : (k > n ? 90.0 : 0.0)) << "jump to " << n << ", car " << k;
            EXPECT_DOUBLE_EQ(badge(k), k == n ? 1.0 : 0.0) << "jump to " << n << ", badge " << k;
        }
    }
    // Only 21 badges ever show.
    for (int k = 22; k <= 64; ++k) EXPECT_DOUBLE_EQ(badge(k), 0.0);
}

TEST_F(CarouselTest, ADragTurnsTheTouchedCarAndItsNeighboursAndStopsOnlyTheLastCarTween) {
    carousel().jumptocar(5);
    swipe(-60);  // to car 6: car 5 swings out, car 6 swings in
    // Long enough to bring car 6 under the finger, short enough that the tweens of the step are
    // still running when the touch begins.
    h_->advance(200);
    ASSERT_LT(std::abs(rotation(6)), 10.0) << "car 6 is nearly in front";
    engine().touches().queue(TouchPhase::Began, carseltest::kCarX, carseltest::kCarY, 1);
    h_->frames(1);
    ASSERT_EQ(engine().touches().focus(), carousel().group(6));
    // Car 6 is caught mid-swing, so its angle is no round number; the drag is measured from the
    // angles at the press. Ten units of travel turn a car by one degree, so 20 to the right adds
    // 2.
    const double s6 = rotation(6), s7 = rotation(7);
    engine().touches().queue(TouchPhase::Moved, carseltest::kCarX + 20, carseltest::kCarY, 1);
    h_->frames(1);
    EXPECT_NEAR(rotation(6), s6 + 2.0, 1e-9) << "the incoming car's tween is cancelled";
    EXPECT_NEAR(rotation(7), s7 + 2.0, 1e-9);
    EXPECT_DOUBLE_EQ(rotation(8), 90.0) << "only the index neighbours turn";
    // Time enough for both tweens to end: car 5 reaches -90, while car 6 staying put shows that
    // its own was cancelled and not just slow.
    h_->advance(400);
    EXPECT_DOUBLE_EQ(rotation(5), -90.0) << "the outgoing car's tween runs on";
    EXPECT_NEAR(rotation(6), s6 + 2.0, 1e-9);
    // Finger to the left by 30 more: -3 degrees on each.
    engine().touches().queue(TouchPhase::Moved, carseltest::kCarX - 10, carseltest::kCarY, 1);
    h_->frames(1);
    EXPECT_NEAR(rotation(6), s6 - 1.0, 1e-9);
    // The drag adds to whatever angle a car has and does not stop at the rest pose: -90 - 3 = -93.
    EXPECT_NEAR(rotation(5), -93.0, 1e-9);
    // The finger ends 10 left of where it began, within the limit of 40, so the release settles on
    // car 6 and does not step.
    engine().touches().queue(TouchPhase::Ended, carseltest::kCarX - 10, carseltest::kCarY, 1);
    h_->frames(1);
    h_->advance(600);
    EXPECT_EQ(carousel().currentcar(), 6);
    EXPECT_DOUBLE_EQ(rotation(6), 0.0);
}

TEST_F(CarouselTest, SwipesTakeTheFirstFreeChannelFromThirteenOrTwenty) {
    // Keep channels 13 and 20 busy with the ambient file: the swipes go one further.
    const eng::SoundHandle busy = audio().load("sounds/Ingame.mp3");
    struct Case {
        double travel;
        int busyChannel;  // 0: none
        int channel;
    };
    // Swipes to the next car search from 13, those to the previous one from 20. The travels
    // alternate, so the front car goes back and forth between 10 and 11, away from both ends.
    const Case cases[] = {{-60, 0, 13}, {60, 0, 20}, {-60, 13, 14}, {60, 20, 21}};
    carousel().jumptocar(10);
    for (const Case& c : cases) {
        eng::PlayHandle hold;
        // Loops without end, so the channel cannot fall free before the swipe looks for one.
        if (c.busyChannel) hold = audio().play(busy, c.busyChannel, -1);
        const std::size_t before = plays(c.channel).size();
        swipe(c.travel);
        ASSERT_EQ(plays(c.channel).size(), before + 1) << "travel " << c.travel;
        EXPECT_EQ(plays(c.channel).back()->path, "sounds/slide-1.wav");
        EXPECT_EQ(plays(c.channel).back()->loops, 0);
        audio().stop(hold);
        // Outlasts the 420 ms swipe sound, leaving its channel free for the next case.
        h_->advance(600);
    }
    // Settles play nothing.
    const int before = swipes();
    swipe(20);
    swipe(-30);
    carousel().jumptocar(1);
    // Long enough for a step, but car 1 has none before it, so this too is a settle and stays
    // silent.
    swipe(60);
    EXPECT_EQ(swipes(), before);
}

// A jump alone leaves selectedcar as it was; only the store writes it, which is how the back key
// can leave without keeping the choice.
TEST_F(CarouselTest, StoreSelectionWritesTheCarInFront) {
    carousel().jumptocar(7);
    carousel().storeselection();
    EXPECT_EQ(game().state.selectedcar, 7);
}

// The settle must aim at the car the step has just brought to the front. Aiming at car 5 would
// turn car 6 back to 90.
TEST_F(CarouselTest, ACancelledSwipeStepsThenSettlesOnTheNewCar) {
    carousel().jumptocar(5);
    swipe(-60, TouchPhase::Cancelled);
    EXPECT_EQ(carousel().currentcar(), 6);
    h_->advance(600);
    EXPECT_DOUBLE_EQ(rotation(5), -90.0);
    EXPECT_DOUBLE_EQ(rotation(6), 0.0);
    EXPECT_DOUBLE_EQ(rotation(7), 90.0);
    EXPECT_DOUBLE_EQ(badge(6), 1.0);
}

}  // namespace
