// The platform object headless: device languages and model, documents folder, recorded links,
// the clear colour, as the game reads them.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/platform.hpp"
#include "support/harness.hpp"

namespace {

// Device languages come out as short lower-case codes, with "en" for empty or unreadable input.
// The interface language copies the main one only while its own option is empty: "sv" with "de",
// then setLanguage("fr"), ends as "fr" with the interface still "de".
TEST(PlatformServices, InterfaceLanguageFollowsTheLanguageUntilSetOnItsOwn) {
    struct Case {
        const char* language;
        const char* interfaceLanguage;
        const char* later;  // setLanguage afterwards, or null
        const char* wantLanguage;
        const char* wantInterface;
    };
    const Case cases[] = {
        {"de-CH", "", nullptr, "de", "de"},
        {"sv_SE", "de", nullptr, "sv", "de"},  // a German interface with a Swedish locale
        {"NB", "", nullptr, "nb", "nb"},
        {"", "", nullptr, "en", "en"},
        {"not a locale!", "", nullptr, "en", "en"},
        {"en", "", "fr-FR", "fr", "fr"},
        {"sv", "de", "fr", "fr", "de"},
    };
    for (const Case& c : cases) {
        // A fresh harness per row keeps one row's setLanguage from reaching the next.
        support::HarnessOptions o;
        o.language = c.language;
        o.interfaceLanguage = c.interfaceLanguage;
        support::Harness h(o);
        if (c.later) h.setLanguage(c.later);
        EXPECT_EQ(h.platform().language(), c.wantLanguage) << c.language;
        EXPECT_EQ(h.platform().interfaceLanguage(), c.wantInterface)
            << c.language << " / " << c.interfaceLanguage;
        EXPECT_EQ(h.platform().device().language, c.wantLanguage);
    }
}

TEST(PlatformServices, ModelDocumentsLinksAndClearColour) {
    support::HarnessOptions o;
    o.model = "iPhone4,1";
    support::Harness h(o);
    eng::Platform& p = h.platform();
    EXPECT_TRUE(p.headless());
    EXPECT_EQ(p.model(), "iPhone4,1");
    // p was taken before this call, so the new model must show through a reference the game
    // already holds.
    h.setModel("iPad2,5");
    EXPECT_EQ(p.device().model, "iPad2,5");
    EXPECT_EQ(p.documentsDir(), h.documents().string());

    // Links are stamped in game time: advance(100) runs six whole frames and frames(1) a seventh,
    // hence 6 and 7 times kFrameMs below.
    h.advance(100);
    EXPECT_TRUE(p.openUrl("https://example.com/rate"));
    EXPECT_FALSE(p.openUrl("file:///etc/passwd"));
    h.frames(1);
    EXPECT_TRUE(p.openUrl("mailto:hello@example.com"));
    // Three calls leave two entries, because the refused file address is not recorded. ASSERT
    // stops here before the indexing below could run past the end.
    ASSERT_EQ(h.linksOpened().size(), 2u);
    EXPECT_EQ(h.linksOpened()[0].url, "https://example.com/rate");
    EXPECT_DOUBLE_EQ(h.linksOpened()[0].timeMs, 6 * eng::kFrameMs);
    EXPECT_DOUBLE_EQ(h.linksOpened()[1].timeMs, 7 * eng::kFrameMs);
    EXPECT_EQ(p.alertPanel(), nullptr) << "headless alerts are scripted";

    p.setClearColor(0.2, 0.6, 1.0);
    // The setter takes no alpha; the renderer's colour gets 1.0 for it.
    EXPECT_EQ(h.engine().renderer().clearColor(), (eng::Color{0.2, 0.6, 1.0, 1.0}));
}

}  // namespace
