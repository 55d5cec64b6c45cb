// The promotion banner in the real car selection: its five variants, the arming, the tap with its
// squeak, the parental gate and what each answer opens, and its removal with calls still pending.
#include <map>
#include <set>

#include "prompts_fixture.hpp"

namespace {

using promptstest::PromptsFixture;

// The English wording before the sum. Tests use it as a prefix or append the sum, as in " 20 + 30
// = ?", and it is also what a language code without its own row gets.
const char* kEnglishTitle = "Please solve this to enter the parent area";

// SetUp boots with the default prompts; a test that needs another setup calls bootprompts again
// with its own options. The play counters add up over a test, so tests with several visits compare
// them with a value taken earlier.
class Banner : public PromptsFixture {
  protected:
    void SetUp() override { bootprompts(); }
    // Taps the banner and waits for its gate.
    void togate() {
        // Counting alerts first tells a new gate from one already shown, so the wait needs both a
        // higher count and an open alert. A failed ASSERT here ends just this helper, and the
        // calling test runs on.
        const std::size_t before = alerts();
        tapbanner();
        ASSERT_TRUE(h_->advanceUntil([&] { return alerts() > before && alertopen(); }, 1000));
    }
    // The button of the question the open gate asks.
    int rightbutton() {
        // Matching the end of the title works in any language, because the sum follows the
        // translated text. 20 + 30 gives 50 on button 1, 40 + 30 gives 70 on button 2. An unknown
        // title fails the test and returns 0, which answerAlert takes as a dismissal.
        const std::string& t = lastalert().title;
        if (t.ends_with(" 20 + 30 = ?")) return 1;
        if (t.ends_with(" 40 + 30 = ?")) return 2;
        ADD_FAILURE() << "unexpected gate title: " << t;
        return 0;
    }
    int squeaks() { return playsOf("werbung/squeeze-toy-1.wav"); }
    int fanfares() { return playsOf("werbung/Sounds_NewGameAvailable.wav"); }
};

struct VariantFacts {
    const char* picture;
    double w, h, scale;
    const char* sequence;
    double iconx, icony;  // from the artwork's left edge and the screen bottom
    std::string link;
};

TEST_F(Banner, EachVariantHasItsPictureIconAndLink) {
    // Variants 1 and 5 share all their facts, so the variant number alone tells them apart.
    // Variants 2 to 4 share the picture and differ in sequence and link.
    const std::map<int, VariantFacts> facts = {
        {1, {"werbung/werbeimg.png", 73, 86, 1.0, "iconanim", 29, 29, promptstest::kDeveloper}},
        {2, {"werbung/werbeimg2.png", 214, 194, 0.6, "fernlark", 84, 40, promptstest::kOther1}},
        {3, {"werbung/werbeimg2.png", 214, 194, 0.6, "wobblestone", 84, 40, promptstest::kOther2}},
        {4, {"werbung/werbeimg2.png", 214, 194, 0.6, "pipkin", 84, 40, promptstest::kDeveloper}},
        {5, {"werbung/werbeimg.png", 73, 86, 1.0, "iconanim", 29, 29, promptstest::kDeveloper}},
    };
    // The artwork's left edge is at -45, so the icon is expected at -45 + 29 = -16 on the small
    // picture and at -45 + 84 = 39 on the large one.
    const double edge = 240.0 - 285.0;
    std::set<int> seen;
    // The test does not choose the variant, so it repeats visits until all five have turned up. If
    // 60 visits are not enough, the size check after the loop fails.
    for (int visit = 0; visit < 60 && seen.size() < 5; ++visit) {
        arrive();
        const game::Werbung& w = werbung();
        const int v = w.bannervariant();
        // Must stop the test here, since facts.at(v) below throws for a number outside the table.
        ASSERT_TRUE(facts.count(v)) << v;
        seen.insert(v);
        const VariantFacts& f = facts.at(v);
        SCOPED_TRACE(v);
        EXPECT_EQ(w.werbeimgbg()->picture()->path, f.picture);
        EXPECT_DOUBLE_EQ(w.werbeimgbg()->width(), f.w);
        EXPECT_DOUBLE_EQ(w.werbeimgbg()->height(), f.h);
        EXPECT_DOUBLE_EQ(w.werbeimgbg()->xScale(), f.scale);
        EXPECT_EQ(w.icons()->sequence(), f.sequence);
        EXPECT_DOUBLE_EQ(w.icons()->x(), edge + f.iconx);
        EXPECT_DOUBLE_EQ(w.icons()->y(), 320.0 - game().soY() - f.icony);
        EXPECT_EQ(w.bannerlink(), f.link);
        if (v == 1) {
            const eng::Sequence& s = w.icons()->sequences()[0];
            // The order counts and so do the repeats: the list has 27 entries for 25 different
            // frames, because frame 24 comes three times.
            EXPECT_EQ(s.frames, (std::vector<int>{6, 7, 8, 17, 19, 24, 20, 22, 1, 24, 25, 2, 3, 4, 5, 9, 10, 11, 12,
                                                  13, 14, 15, 16, 18, 21, 23, 24}));
            EXPECT_DOUBLE_EQ(s.timeMs, 60000);
        }
        leave();
    }
    EXPECT_EQ(seen.size(), 5u);
}

TEST_F(Banner, InterfaceGermanPicksTheGermanPicturesAndTheLocaleThePicksTheGate) {
    // The two settings differ on purpose: German pictures together with a Swedish gate show which
    // setting drives which.
    h_->setLanguage("sv");
    h_->setInterfaceLanguage("de");
    arrivewithbanner();
    const std::string path = werbung().werbeimgbg()->picture()->path;
    EXPECT_TRUE(path == "werbung/werbeimg_de.png" || path == "werbung/werbeimg2_de.png") << path;
    togate();
    EXPECT_TRUE(lastalert().title.starts_with("föräldrakontroll ")) << lastalert().title;
    // The button list counts from 0 while answerAlert counts from 1, so buttons[2] is the exit
    // that answerAlert(3) presses.
    EXPECT_EQ(lastalert().buttons[2], "avsluta");
    // Read once per run: a later locale change does not move it.
    h_->dismissAlert();
    h_->frames(2);
    leave();
    h_->setLanguage("fr");
    arrivewithbanner();
    togate();
    EXPECT_TRUE(lastalert().title.starts_with("föräldrakontroll ")) << lastalert().title;
}

TEST_F(Banner, GateTextsCoverTwentyOneCodesAndEnglishForTheRest) {
    // Twenty-one codes have their own row; pl, cs and nb stand for the rest. "nb" falls back to
    // English and does not borrow the "no" row.
    const std::map<std::string, std::pair<std::string, std::string>> rows = {
        {"en", {kEnglishTitle, "Exit"}},
        {"de", {"Bitte lösen Sie diese Aufgabe, für den Elternbereich", "Verlassen"}},
        {"fr", {"contrôle parental", "quitter"}},
        {"it", {"controllo parentale", "uscire"}},
        {"es", {"control parental", "salida"}},
        {"pt", {"controlo parental", "sair"}},
        {"da", {"forældrekontrol", "afslutte"}},
        {"nl", {"ouderlijke controle", "uitgang"}},
        {"fi", {"lapsilukko", "poistua"}},
        {"el", {"γονικού ελέγχου", "έξοδος"}},
        {"id", {"kontrol orangtua", "keluar"}},
        {"ja", {"ペアレンタルコントロール", "終了する"}},
        {"ko", {"부모의 통제", "출구"}},
        {"ms", {"kawalan ibu bapa", "keluar"}},
        {"no", {"foreldrekontroll", "avslutter"}},
        {"ru", {"Родительский контроль", "выход"}},
        {"zh", {"家长控制", "出口"}},
        {"sv", {"föräldrakontroll", "avsluta"}},
        {"th", {"การควบคุมผู้ปกครอง", "ทางออก"}},
        {"tr", {"ebeveyn kontrolü", "çıkmak"}},
        {"vi", {"kiểm soát của cha mẹ", "ra"}},
        {"pl", {kEnglishTitle, "Exit"}},
        {"cs", {kEnglishTitle, "Exit"}},
        {"nb", {kEnglishTitle, "Exit"}},
    };
    for (const auto& [code, want] : rows) {
        h_->setLanguage(code);
        // A new gate for each code picks up the language just set, without a reboot. It is asked
        // directly, so no banner, tap or squeak is involved.
        game::BannerGate gate(game());
        gate.bannergate(promptstest::kDeveloper);
        h_->frames(1);
        // The added space marks the end of the text before the sum, so a longer title that merely
        // starts the same way does not pass.
        EXPECT_TRUE(lastalert().title.starts_with(want.first + " ")) << code << ": " << lastalert().title;
        EXPECT_EQ(lastalert().buttons[2], want.second) << code;
        h_->dismissAlert();
        h_->frames(2);
    }
    EXPECT_EQ(links(), 0u);
}

TEST_F(Banner, FirstVisitBuildsAndArmsItOutOfSight) {
    arrive();
    const eng::ImageRef& b = werbung().werbeimgbg();
    // With anchorX 0, x is the left edge, so a picture 73 wide stands at soX - 73. With anchorY 1,
    // y is the bottom edge.
    EXPECT_DOUBLE_EQ(b->x(), game().soX() - b->width()) << "its right edge on the screen's left edge";
    EXPECT_DOUBLE_EQ(b->y(), 320.0 - game().soY());
    EXPECT_DOUBLE_EQ(b->anchorX(), 0.0);
    EXPECT_DOUBLE_EQ(b->anchorY(), 1.0);
    // Longer than the 600 ms arming and the 3200 ms fanfare of the next test, so a slide or
    // fanfare would have shown by now.
    h_->advance(4000);
    EXPECT_TRUE(werbung().armed());
    EXPECT_DOUBLE_EQ(b->x(), game().soX() - b->width()) << "no slide on the first visit";
    EXPECT_DOUBLE_EQ(werbung().icons()->alpha(), 0.0);
    EXPECT_EQ(fanfares(), 0);
}

TEST_F(Banner, ArmsAt600MsAndPlaysTheFanfareAt3200MsForOneGameBanners) {
    // Variants drawn until a one-game and an all-games banner have both been seen.
    bool onegame = false, allgames = false;
    for (int i = 0; i < 40 && !(onegame && allgames); ++i) {
        game().globals.werbecounter = 1;
        // The scene is entered directly so that the time can be read as soon as it is current;
        // both delays below are measured from that moment.
        game().gotoScene("carselectionscreen", {eng::SceneEffect::None, 10, 0});
        ASSERT_TRUE(h_->advanceUntil([&] { return scenes().current() == "carselectionscreen"; }, 2000));
        const double built = h_->now();
        const int v = werbung().bannervariant();
        const bool one = v >= 2 && v <= 4;
        // This kind of banner has been timed already, so leave and draw again.
        if ((one && onegame) || (!one && allgames)) {
            leave();
            continue;
        }
        (one ? onegame : allgames) = true;
        ASSERT_TRUE(h_->advanceUntil([&] { return werbung().armed(); }, 1000));
        EXPECT_NEAR(h_->now() - built, 600, 20);
        const int before = fanfares();
        // The result is ignored because for an all-games banner this wait has to run out. It
        // starts at about 600 ms and lasts 4000 ms, well past the 3200 ms mark.
        h_->advanceUntil([&] { return fanfares() > before; }, 4000);
        if (one) {
            EXPECT_EQ(fanfares(), before + 1) << v;
            EXPECT_NEAR(h_->now() - built, 3200, 20);
        } else {
            EXPECT_EQ(fanfares(), before) << "all-games banners never play it";
        }
        leave();
    }
    EXPECT_TRUE(onegame && allgames);
}

TEST_F(Banner, ATapSqueaksThenAsksTheGateAndTheRightSumOpensTheLink) {
    arrivewithbanner();
    // Read before the two-second wait, so that a value renewed by the tap would stand out from the
    // old one.
    const std::int64_t idle = game().globals.timewithoutpush;
    h_->advance(2000);
    tapbanner();
    EXPECT_TRUE(werbung().active());
    EXPECT_EQ(squeaks(), 1);
    const double tapped = h_->now();
    ASSERT_TRUE(h_->advanceUntil([&] { return alertopen(); }, 1000));
    // The gate is due 50 ms after the squeak's length, give or take 40 ms.
    EXPECT_NEAR(h_->now() - tapped, promptstest::kSqueakMs + 50, 40);
    EXPECT_EQ(game().globals.timewithoutpush, idle) << "a banner tap is no player activity";
    EXPECT_EQ(lastalert().message, "");
    // The answers keep this order for both questions, so the right button changes with the sum.
    EXPECT_EQ(lastalert().buttons, (std::vector<std::string>{"50", "70", "Exit"}));

    // A second tap while the gate is open: no squeak, no second gate.
    tapbanner();
    h_->advance(600);
    EXPECT_EQ(squeaks(), 1);
    EXPECT_EQ(alerts(), 1u);

    h_->answerAlert(rightbutton());
    h_->frames(2);
    ASSERT_EQ(links(), 1u);
    EXPECT_EQ(h_->linksOpened()[0].url, werbung().bannerlink());
    EXPECT_FALSE(werbung().active()) << "ready for the next tap";
    togate();
    EXPECT_EQ(alerts(), 2u);
}

TEST_F(Banner, EveryOtherAnswerOpensNothing) {
    struct Case {
        const char* what;
        int button;  // 0: dismissed; -1: the wrong sum
        bool rearmed;
    };
    arrivewithbanner();
    // The dismissal has to come last: it leaves the banner active, and a further togate() would
    // wait in vain.
    for (const Case& c : {Case{"wrong sum", -1, true}, Case{"exit", 3, true}, Case{"dismissed", 0, false}}) {
        SCOPED_TRACE(c.what);
        togate();
        // 3 minus the right button is the other sum: 1 becomes 2 and 2 becomes 1.
        h_->answerAlert(c.button == -1 ? 3 - rightbutton() : c.button);
        h_->frames(2);
        EXPECT_EQ(links(), 0u);
        EXPECT_EQ(werbung().active(), !c.rearmed);
    }
    // Dead for the rest of the visit.
    const int before = squeaks();
    tapbanner();
    h_->advance(1000);
    EXPECT_EQ(squeaks(), before);
    // One gate for each of the three cases, and none from the dead tap.
    EXPECT_EQ(alerts(), 3u);
}

TEST_F(Banner, TheQuestionIsDrawnFromTheClocksWholeSecond) {
    arrivewithbanner();
    // Two taps within one clock second ask the same question; the draw follows the second alone.
    std::map<std::int64_t, std::set<std::string>> titles;
    for (int i = 0; i < 12; ++i) {
        // Taking off now() cancels the time already run, so taps 0 and 1 start 0 and 10 ms into
        // one second and taps 2 and 3 in the next. Twelve taps cover six seconds.
        engine().clock().setEpochMs(1'700'000'000'000.0 + 1000.0 * (i / 2) - h_->now() + 10.0 * (i % 2));
        const std::int64_t second = game().wholeseconds();
        // Draws between taps must not matter.
        engine().random().random();
        togate();
        titles[second].insert(lastalert().title);
        // Exit rearms the banner for the next round; a dismissal would end the loop's taps.
        h_->answerAlert(3);
        h_->frames(2);
    }
    std::set<std::string> all;
    for (const auto& [second, t] : titles) {
        EXPECT_EQ(t.size(), 1u) << second;
        all.insert(t.begin(), t.end());
    }
    EXPECT_EQ(all, (std::set<std::string>{std::string(kEnglishTitle) + " 20 + 30 = ?",
                                          std::string(kEnglishTitle) + " 40 + 30 = ?"}));
}

TEST_F(Banner, RandomTapsPassTheGateAtAboutOneInThree) {
    // The gate as built: two sums and an exit, no lockout. A child tapping any button at random.
    constexpr int kTries = 600;
    int passed = 0, passedsums = 0;
    // A separate generator with a fixed seed makes the taps repeatable and independent of the
    // engine's own draws.
    eng::Random taps;
    taps.seedInt(7);
    for (int i = 0; i < 2 * kTries; ++i) {
        // Moves on one second per try, because the question follows the whole second and would
        // otherwise hardly change.
        engine().clock().setEpochMs(1'600'000'000'000.0 + 1000.0 * i - h_->now());
        const std::size_t before = links();
        game::BannerGate gate(game());
        gate.bannergate(promptstest::kDeveloper);
        // The first half taps one of three buttons, the second half one of the two sums.
        h_->answerAlert(static_cast<int>(i < kTries ? taps.random(1, 3) : taps.random(1, 2)));
        h_->frames(2);
        if (links() > before) ++(i < kTries ? passed : passedsums);
    }
    const double any = double(passed) / kTries, sums = double(passedsums) / kTries;
    std::printf("gate pass rate: %.3f tapping any of three buttons, %.3f tapping a sum\n", any, sums);
    // With 600 tries the standard deviation is about 0.02 for both rates, so 0.06 allows roughly
    // three of them.
    EXPECT_NEAR(any, 1.0 / 3.0, 0.06);
    EXPECT_NEAR(sums, 0.5, 0.06);
}

TEST_F(Banner, ASqueakThatCannotPlayStillOpensTheGate) {
    bootprompts({.squeak = false});
    arrivewithbanner();
    tapbanner();
    EXPECT_EQ(squeaks(), 0);
    // No squeak means no wait for its end, hence the short limit of 200 ms.
    ASSERT_TRUE(h_->advanceUntil([&] { return alertopen(); }, 200));
    h_->answerAlert(rightbutton());
    h_->frames(2);
    EXPECT_EQ(links(), 1u);
}

TEST_F(Banner, RemovalWhileTheSqueakPlaysBringsNoGateAndLeavesTheAmbientTrack) {
    arrivewithbanner();
    tapbanner();
    h_->advance(100);
    // Checked before leaving too, or the same check afterwards would prove nothing about the
    // removal.
    ASSERT_TRUE(audio().isPlaying(2)) << "the ambient track";
    leave();
    h_->advance(2000);
    EXPECT_EQ(alerts(), 0u);
    EXPECT_EQ(werbung().pendingtimers(), 0u);
    EXPECT_TRUE(audio().isPlaying(2));
    EXPECT_TRUE(werbung().werbeimgbg()->isRemoved());
    EXPECT_EQ(h_->errorCount(), 0u);
}

TEST_F(Banner, AGateOpenWhenTheBannerGoesStillOpensItsLink) {
    arrivewithbanner();
    // Copied now, because the second visit builds a banner that may have another link. The right
    // button is likewise read while its own gate is the latest alert.
    const std::string link = werbung().bannerlink();
    togate();
    const int right = rightbutton();
    leave();
    // A new banner of another visit must not lend the old gate its link.
    arrive();
    h_->answerAlert(right);
    h_->frames(2);
    ASSERT_EQ(links(), 1u);
    EXPECT_EQ(h_->linksOpened()[0].url, link);
    EXPECT_FALSE(werbung().active()) << "the old answer leaves the new banner alone";
}

TEST_F(Banner, APendingArmingNeverFiresAfterRemoval) {
    game().gotoScene("carselectionscreen", {eng::SceneEffect::None, 10, 0});
    ASSERT_TRUE(h_->advanceUntil([&] { return scenes().current() == "carselectionscreen"; }, 2000));
    EXPECT_FALSE(werbung().armed());
    // Holding its own reference lets the test inspect the image after the banner has been deleted.
    const eng::ImageRef b = werbung().werbeimgbg();
    // Deletes the banner before its 600 ms arming is due, with the scene still current; the 1000
    // ms that follow pass that moment. A late arming would show as touch listeners or a loaded
    // squeak.
    real_->deletewerbung();
    h_->advance(1000);
    EXPECT_FALSE(b->hasTouchListeners());
    EXPECT_FALSE(audio().isLoaded(werbung().squeezeSound()));
    leave();
}

}  // namespace
