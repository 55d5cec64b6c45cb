// The main wash's scene services: the per-frame sound gate row by row, the tool sequence switch,
// the point-in-circle test and the voice lines.
#include <functional>

#include "mainwash_fixture.hpp"

namespace mainwashtest {
namespace {

// Every test here starts with the car standing and the back button live, so the drive-in is over
// before a source is switched.
class ServicesTest : public MainWashTest {
  protected:
    void SetUp() override {
        boot();
        arrived();
    }
    // Sets up the one tool sprite that rows 3, 5, 8 and 9 share: the name picks the row, playing
    // or paused switches it. Pausing leaves the sprite visible, so a row comes to rest through its
    // play state alone.
    void tool(const std::string& id, bool run) {
        const eng::SpriteRef& t = L().toolsprite;
        t->name = id;
        t->setVisible(true);
        if (run) t->play();
        else t->pause();
    }
    static void run(const eng::EmitterRef& e, bool on) {
        if (on) e->start();
        else e->stop();
    }
};

TEST_F(ServicesTest, SoundGateRows) {
    struct Row {
        const char* name;
        int channel;
        const char* path;
        std::function<void(bool)> source;
        double cutMs;      // <= 0 none
        bool loops;
        bool repeats;      // started again after each play while the source runs
        bool stopped;      // a resting source stops the sound at once
    };
    // Rows 8 and 9 both use channel 27, so plays are told apart by path as well as by channel.
    const Row rows[] = {
        {"1 jet on dirt", 18, "sounds/strahler.wav", [this](bool on) { run(L().dirtemitters[0], on); }, 0, false, true, true},
        {"2 jet", 19, "sounds/wasserstrahler1.wav", [this](bool on) { run(L().strahleremitter, on); }, 0, false, true, true},
        {"3 rim brush", 20, "sounds/felgen1.wav", [this](bool on) { tool("Tool 2", on); }, 900, false, true, false},
        {"4 splash", 21, "sounds/Slick_Splash.mp3", [this](bool on) { run(L().eimersplashemitter, on); }, 0, false, false, false},
        {"5 sponge", 22, "sounds/wischen2.wav", [this](bool on) { tool("Tool 3", on); }, 600, false, true, false},
        {"6 shower", 25, "sounds/dusche1.wav", [this](bool on) { run(L().showeremitter, on); }, 0, true, false, true},
        {"7 fountains", 26, "sounds/dreckweg.wav", [this](bool on) { run(L().fountainemitters[2], on); }, 0, true, false, true},
        {"8 dryer", 27, "sounds/foen1.wav", [this](bool on) { tool("Tool 6", on); }, 0, false, true, true},
        {"9 polisher", 27, "sounds/rotatecleaner.wav", [this](bool on) { tool("Tool 7", on); }, 0, false, true, true},
    };
    // The rows run one after another in the same scene, and each must leave its source resting
    // before the next begins.
    for (const Row& r : rows) {
        r.source(true);
        h_->frames(2);
        auto p = plays(r.channel, r.path);
        ASSERT_EQ(p.size(), 1u) << r.name;
        // A loop count of -1 means endless, 0 a single pass.
        EXPECT_EQ(p[0]->loops, r.loops ? -1 : 0) << r.name;
        if (r.cutMs > 0) {
            EXPECT_DOUBLE_EQ(p[0]->cutMs, r.cutMs) << r.name;
        }
        // While the source runs: one play after the other, or one play only.
        h_->advance(2600);
        // The wait outlasts the longest cut: a brush play cut at 900 ms leaves room for a second
        // start well inside 2600 ms.
        p = plays(r.channel, r.path);
        if (r.repeats && !r.loops) {
            EXPECT_GE(p.size(), 2u) << r.name;
        } else {
            EXPECT_EQ(p.size(), 1u) << r.name;
        }
        // The source rests.
        r.source(false);
        h_->frames(2);
        // Read two frames after the source rests. Rows without the stopped flag are not checked
        // here, since their last play may run on to its end or its cut.
        const bool playing = p.back()->playing();
        if (r.stopped) {
            EXPECT_FALSE(playing) << r.name;
        }
        // Longer than the 900 ms cut, so a last brush play begun just before the rest has also
        // ended.
        h_->advance(1200);
        EXPECT_FALSE(plays(r.channel, r.path).back()->playing()) << r.name;
        const auto count = plays(r.channel, r.path).size();
        // A second run of the splash plays nothing: once per visit.
        if (!r.repeats && !r.loops) {
            r.source(true);
            h_->advance(500);
            EXPECT_EQ(plays(r.channel, r.path).size(), count) << r.name;
            r.source(false);
        }
    }
    // Visibility is tested at the start only; a hidden tool starts nothing.
    tool("Tool 2", true);
    // No frame passes between showing the tool and hiding it, so the gate never sees it both
    // visible and playing.
    L().toolsprite->setVisible(false);
    const auto brush = plays(20, "sounds/felgen1.wav").size();
    h_->frames(3);
    EXPECT_EQ(plays(20, "sounds/felgen1.wav").size(), brush);
    tool("Tool 2", false);
    // The fountain row is skipped while any of the five fountains is missing.
    game().safeRemoveObject(L().fountainemitters[4]);
    const auto fountains = plays(26, "sounds/dreckweg.wav").size();
    // One running fountain was enough to start the sound in row 7; with the fifth removed, the
    // same kind of start must add no play.
    run(L().fountainemitters[0], true);
    h_->frames(3);
    EXPECT_EQ(plays(26, "sounds/dreckweg.wav").size(), fountains);
}

TEST_F(ServicesTest, ToolSequenceSwitch) {
    struct Case {
        const char* from;
        const char* mode;
        const char* to;
    };
    // Only "on" and "off" change the ending, and the tool number stays. Asking for the current
    // state, an empty mode or an unknown one leaves the sequence as it was.
    const Case cases[] = {
        {"tool_1_off", "on", "tool_1_on"}, {"tool_2_on", "off", "tool_2_off"}, {"tool_3_off", "on", "tool_3_on"},
        {"tool_4_on", "off", "tool_4_off"}, {"tool_2_on", "on", "tool_2_on"},  {"tool_1_off", "off", "tool_1_off"},
        {"tool_3_off", "", "tool_3_off"},  {"tool_4_off", "spin", "tool_4_off"},
    };
    const eng::SpriteRef& t = L().toolsprite;
    for (const Case& c : cases) {
        // Each case runs paused and playing, because the switch has to carry the play state over
        // to the new sequence.
        for (bool playing : {false, true}) {
            t->setSequence(c.from);
            if (playing) t->play();
            else t->pause();
            scene()->setToolSequence(c.mode);
            EXPECT_EQ(t->sequence(), c.to) << c.from << " " << c.mode;
            EXPECT_EQ(t->isPlaying(), playing) << c.from << " " << c.mode;
        }
    }
}

TEST_F(ServicesTest, PointInCircleAndVoiceLines) {
    // The edge counts as inside: (13, 10) lies exactly 3 from the centre (10, 10), while 13.001 is
    // already out.
    EXPECT_TRUE(game::mainwash::isPointInCircle(13, 10, 10, 10, 3));
    EXPECT_TRUE(game::mainwash::isPointInCircle(10, 7, 10, 10, 3));
    EXPECT_FALSE(game::mainwash::isPointInCircle(13.001, 10, 10, 10, 3));
    const auto before = h_->playsOn(8).size();
    scene()->playguysound(0);
    scene()->playguysound(34);
    h_->frames(1);
    EXPECT_EQ(h_->playsOn(8).size(), before);
    scene()->playguysound(1);
    h_->frames(1);
    EXPECT_EQ(h_->playsOn(8).back()->path, "sounds/guy_01.wav");
    EXPECT_TRUE(L().soundplay.get("guy1"));
    scene()->playguysound(33);
    h_->frames(1);
    EXPECT_EQ(h_->playsOn(8).back()->path, "sounds/guy_33.wav");
    EXPECT_TRUE(L().soundplay.get("guy33"));
}

}  // namespace
}  // namespace mainwashtest
