// The prompts' texts as a player sees them, drawn through the offscreen OpenGL renderer: the
// rating popup's question in Japanese, Korean and Russian over the car selection, and the gate's
// Thai title on the engine's own alert panel, each through the fallback fonts.
#include "prompts_fixture.hpp"
#include "support/fixture_pictures.hpp"

namespace {

using promptstest::PromptsFixture;

constexpr support::PictureTolerance kScene{24, 0.03};

class PromptPictures : public PromptsFixture {
  protected:
    void SetUp() override {
        support::HarnessOptions o;
        o.pictures = true;
        bootprompts({}, o);
        if (!h_->pictures()) GTEST_SKIP() << "no offscreen OpenGL renderer here";
    }
    // The share of pixels in a box that are the question's gold (1, 0.8, 0.1).
    double gold(const eng::RgbaImage& f, int x0, int y0, int x1, int y1) {
        int n = 0, all = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++all)
                if (support::nearColour(support::pixelAt(f, x, y), 255, 204, 26, 60)) ++n;
        return all ? double(n) / all : 0.0;
    }
};

TEST_F(PromptPictures, QuestionInJapaneseKoreanAndRussian) {
    for (const char* code : {"ja", "ko", "ru"}) {
        SCOPED_TRACE(code);
        support::HarnessOptions o;
        o.pictures = true;
        bootprompts({}, o);
        game().globals.globallanguage = code;
        arrivewithpopup();
        h_->advance(400);
        eng::RgbaImage frame;
        ASSERT_TRUE(h_->frame(frame));
        EXPECT_TRUE(support::matchesGolden(frame, std::string("ratingpopup_question_") + code, kScene));
        // Glyphs, not empty boxes: gold ink in the question's two lines.
        EXPECT_GT(gold(frame, 20, 90, 460, 165), 0.015);
        EXPECT_EQ(h_->errorCount(), 0u);
    }
}

TEST_F(PromptPictures, GateTitleInThaiOnTheAlertPanel) {
    h_->setLanguage("th");
    game::BannerGate gate(game());
    gate.bannergate(promptstest::kDeveloper);
    h_->frames(1);
    const eng::AlertRecord record = lastalert();
    ASSERT_TRUE(record.title.starts_with("การควบคุมผู้ปกครอง "));
    // The panel the desktop shows, drawn on the engine's top level.
    eng::PanelAlertPresenter panel(engine().topLevel(), engine().text(), [this] { return engine().letterbox(); });
    panel.present(record, [](int) {});
    h_->frames(2);
    eng::RgbaImage frame;
    ASSERT_TRUE(h_->frame(frame));
    EXPECT_TRUE(support::matchesGolden(frame, "werbung_gate_th", kScene));
    panel.dismiss();
}

}  // namespace
