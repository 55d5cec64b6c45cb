// The info scene's loader: the season by date, the review sign by interface language, the motive
// order, the sprite sequences and what stands hidden after a build.
#include <set>

#include "info_fixture.hpp"

namespace {

using infotest::InfoFixture;

// Only boots and does not enter the scene, so a test can set the date or the languages first and
// then call build() as often as it needs.
class InfoLoader : public InfoFixture {
  protected:
    void SetUp() override { boot(); }
    // One build into a fresh group, as the scene's show "will" does it.
    void build() {
        view_ = game().newGroup(engine().stage());
        L().loadstuff(game(), view_, 1, 0.1, 0.2, 0.3, 0);
    }
    // Gives an empty path when the object is no Image or has no picture, so a wrong key fails as a
    // readable comparison instead of a crash.
    std::string picturePath(const std::string& key) {
        auto image = std::dynamic_pointer_cast<eng::Image>(gfx(key));
        return image && image->picture() ? image->picture()->path : "";
    }
    eng::SpriteRef sprite(const std::string& key) { return std::dynamic_pointer_cast<eng::Sprite>(gfx(key)); }
    // Returns null when the sprite has no sequence of that name. The key itself must name a
    // sprite, as the cast is not checked.
    const eng::Sequence* sequenceOf(const std::string& key, const std::string& name) {
        for (const eng::Sequence& s : sprite(key)->sequences())
            if (s.name == name) return &s;
        return nullptr;
    }
    // The group of the latest build, kept for the test that reads the drawing order.
    eng::GroupRef view_;
};

TEST_F(InfoLoader, SeasonByDate) {
    // The rows sit on both sides of each border: Halloween runs from 10 to 31 October and
    // Christmas through the whole of December, with 1 January already normal again.
    const struct {
        int month, day;
        const char* suffix;  // of the head and body pictures
        const char* sequence;
    } cases[] = {
        {10, 9, "", "normal"},         {10, 10, "_halloween", "halloween"}, {10, 31, "_halloween", "halloween"},
        {11, 1, "", "normal"},         {12, 1, "_xmas", "xmas"},            {12, 31, "_xmas", "xmas"},
        {1, 1, "", "normal"},          {6, 15, "", "normal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.day) + "." + std::to_string(c.month));
        // Set before build(), which picks the pictures by the local date. The time of 23:59 shows
        // that the last minute still belongs to its day.
        engine().clock().setLocalNow({2026, c.month, c.day, 23, 59, 0});
        build();
        EXPECT_EQ(picturePath("chara_head"), std::string("images/infoscreen/chara_head") + c.suffix + ".png");
        EXPECT_EQ(picturePath("chara_body"), std::string("images/infoscreen/chara_body") + c.suffix + ".png");
        EXPECT_EQ(sprite("tischding")->sequence(), c.sequence);
    }
}

TEST_F(InfoLoader, ReviewSignFollowsTheInterfaceLanguageOnly) {
    // The first two rows set the languages against each other, so a loader that read the wrong one
    // would fail. "fr" falls back to the English sign, and "DE-at" counts as German despite its
    // case and region.
    const struct {
        const char* language;
        const char* interface;
        const char* picture;
    } cases[] = {
        {"en", "de", "reviewgfx_de.png"}, {"de", "en", "reviewgfx_en.png"}, {"de", "fr", "reviewgfx_en.png"},
        {"en", "", "reviewgfx_en.png"},   {"en", "DE-at", "reviewgfx_de.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interface);
        h_->setLanguage(c.language);
        h_->setInterfaceLanguage(c.interface);
        build();
        EXPECT_EQ(picturePath("review"), std::string("images/infoscreen/reviewtxt/") + c.picture);
        // The object's name differs from its key. It is the same word that a press on the sign
        // leaves as its pending link.
        EXPECT_EQ(gfx("review")->name, "rating");
    }
}

TEST_F(InfoLoader, MotiveOrderIsCyclicFromR) {
    // Left to right, the motive numbers for r = 1..4.
    const int rows[4][4] = {{1, 2, 3, 4}, {2, 3, 4, 1}, {3, 4, 1, 2}, {4, 1, 2, 3}};
    const double xs[4] = {96, 192, 288, 384};
    std::set<int> seen;
    // The order is drawn at each build, so the loop repeats until all four have been seen. With
    // even draws the chance of missing one in 40 builds is about 4 x 0.75^40, or 0.00004.
    for (int visit = 0; visit < 40 && seen.size() < 4; ++visit) {
        build();
        const int r = L().motiveorder;
        // Both limits are asserted first because r - 1 indexes the table below.
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 4);
        seen.insert(r);
        for (int slot = 0; slot < 4; ++slot) {
            const int m = rows[r - 1][slot];
            auto motive = gfx("clickmotive" + std::to_string(m));
            EXPECT_DOUBLE_EQ(motive->x(), xs[slot]) << "r " << r << " motive " << m;
            EXPECT_DOUBLE_EQ(motive->y(), 198.4);
            EXPECT_EQ(game::loadinfoscreenmaterial::motiveid(*motive), m) << "a motive keeps its number";
        }
    }
    EXPECT_EQ(seen.size(), 4u) << "every order occurs over the visits";
}

TEST_F(InfoLoader, SpriteSequences) {
    build();
    // The time covers one full run, not one frame: 4000 ms over the 164 blink entries is about 24
    // ms each.
    const struct {
        const char* key;
        const char* name;
        int entries;
        double timeMs;
    } cases[] = {{"chara_face", "blink", 164, 4000},    {"chara_mouth", "normal", 78, 9000},
                 {"tischding", "halloween", 43, 3650}, {"tischding", "normal", 8, 1800},
                 {"tischding", "xmas", 8, 900},        {"werbeicon", "iconanim", 23, 50000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.name);
        const eng::Sequence* s = sequenceOf(c.key, c.name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->entries(), c.entries);
        EXPECT_DOUBLE_EQ(s->timeMs, c.timeMs);
        EXPECT_EQ(s->loopCount, 0) << "forever";
    }
    // The 23 entries use each frame from 1 to 23 exactly once, each for about 2.2 seconds. The
    // exact list matters because a swapped pair would keep both the length and the time right.
    EXPECT_EQ(sequenceOf("werbeicon", "iconanim")->frames,
              (std::vector<int>{2, 6, 8, 7, 1, 16, 15, 14, 11, 19, 18, 17, 20, 5, 3, 4, 9, 10, 23, 13, 21, 22, 12}));
    std::vector<int> halloween(23, 1);
    // 23 resting entries and these 20 make the 43 of the table. Frame 8 stands twice at the
    // turning point, and six more resting entries close the run.
    for (int f : {2, 3, 4, 5, 6, 7, 8, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1}) halloween.push_back(f);
    EXPECT_EQ(sequenceOf("tischding", "halloween")->frames, halloween);
    // Entries count from 1. These are the turning points: frame 1 until 139, then 2 to 10 over
    // entries 140 to 148, held to 156, and back from 9 to 2 at the last entry, 164, so the loop
    // restarts on frame 1.
    const eng::Sequence* blink = sequenceOf("chara_face", "blink");
    EXPECT_EQ(blink->frameAt(139), 1);
    EXPECT_EQ(blink->frameAt(140), 2);
    EXPECT_EQ(blink->frameAt(148), 10);
    EXPECT_EQ(blink->frameAt(156), 10);
    EXPECT_EQ(blink->frameAt(157), 9);
    EXPECT_EQ(blink->frameAt(164), 2);
    // The same check for the mouth: it leaves frame 1 after entry 48, reaches 6 at 53, still holds
    // it at 74 and is back to 2 at the last entry, 78.
    const eng::Sequence* mouth = sequenceOf("chara_mouth", "normal");
    EXPECT_EQ(mouth->frameAt(48), 1);
    EXPECT_EQ(mouth->frameAt(53), 6);
    EXPECT_EQ(mouth->frameAt(74), 6);
    EXPECT_EQ(mouth->frameAt(78), 2);
}

TEST_F(InfoLoader, AfterLoadingTheGateIsHiddenAndNothingPlays) {
    build();
    EXPECT_FALSE(L().groups.at("rollowriting")->isVisible());
    // The alpha matters as well as the visibility, since the gate's fade-in has to start from 0.
    // The back button is the opposite case: hidden, but at full alpha, so showing it is enough.
    EXPECT_EQ(L().groups.at("rollowriting")->alpha(), 0.0);
    EXPECT_FALSE(gfx("btn_back")->isVisible());
    EXPECT_EQ(gfx("btn_back")->alpha(), 1.0);
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(gfx("clicknumber" + std::to_string(i))->isVisible());
    for (int m = 1; m <= 4; ++m) {
        EXPECT_FALSE(gfx("clicksample" + std::to_string(m))->isVisible());
        // A sample looks like a motive but has to report 0, so that a tap on it cannot pass for
        // the right motive.
        EXPECT_EQ(game::loadinfoscreenmaterial::motiveid(*gfx("clicksample" + std::to_string(m))), 0);
    }
    EXPECT_FALSE(L().rollohandle.isActive);
    // The loader only prepares the sprites. Their animations have to be started by later code.
    for (const char* key : {"chara_face", "chara_mouth", "tischding", "werbeicon"})
        EXPECT_FALSE(sprite(key)->isPlaying()) << key;
    // Only the shutter's lowest tenth shows at the top of the screen.
    const eng::Bounds b = gfx("rollo")->contentBounds();
    // The tenth is 33.8, so the full picture is 338 high. Lowered, its edge stands at 304.2, which
    // is the other nine tenths.
    EXPECT_NEAR(b.yMax - game().soY(), 33.8, 1e-9);
    EXPECT_NEAR(gfx("rollohandle")->y(), game().soY() + 8, 1e-9);
    EXPECT_TRUE(L().soundplay.empty());
    for (const char* key : {"clicksound", "garagedoor", "bellring", "guy1", "guy6", "rollo1", "rollo2"})
        EXPECT_TRUE(audio().isLoaded(L().sounds.get(key))) << key;
}

TEST_F(InfoLoader, ViewOrderAndTheTvAsOneButton) {
    build();
    // Listed from back to front. The shutter comes after the controls and so covers them, the
    // writing lies on the shutter, and the handle is last so that nothing lies over it.
    const std::vector<eng::ObjectRef> order = {
        gfx("midground"),       gfx("review"),    L().groups.at("tv"),   L().groups.at("character"),
        L().groups.at("hand"),  gfx("foreground"), gfx("support"),       gfx("facebook"),
        gfx("twitter"),         gfx("tischding"), L().groups.at("gui"),  gfx("rollo"),
        L().groups.at("rollowriting"), gfx("rollohandle")};
    // Has to hold before the loop, which asks for every child by its number. Children count from
    // 1, hence the i + 1.
    ASSERT_EQ(view_->numChildren(), static_cast<int>(order.size()));
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(view_->child(static_cast<int>(i) + 1), order[i]) << i;
    // The half-turned beam keeps the TV's bounds sane: the set is no wider than its box.
    const eng::Bounds tv = L().groups.at("tv")->contentBounds();
    EXPECT_NEAR(tv.width(), 128.0, 1e-9);
    EXPECT_NEAR(tv.height(), 128.0, 1e-9);
    EXPECT_DOUBLE_EQ(gfx("sun2")->xScale(), -0.35);
    EXPECT_EQ(gfx("sun2")->blendMode(), eng::BlendMode::Add);
}

}  // namespace
