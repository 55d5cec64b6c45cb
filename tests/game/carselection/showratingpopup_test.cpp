// The star-rating popup in the real car selection: the visits it comes on, its texts by language,
// the stars and the two alerts, and the links, which now wait behind the parental gate.
#include <set>

#include "prompts_fixture.hpp"

namespace {

using promptstest::PromptsFixture;

// Helpers for the popup tests. A fatal assertion inside opened() or ask() returns from the helper
// only; the test that called it carries on, so later failures may be mere consequences of the
// first.
class RatingPopup : public PromptsFixture {
  protected:
    void SetUp() override { bootprompts(); }
    // Stars lit: on picture shown, off picture hidden.
    std::string lit() {
        // One character per star. Both alphas must match exactly for '*' or '.'; anything in
        // between gives '?', which is how a popup that has not been tapped yet reads, its off
        // pictures being at 0.9.
        std::string s;
        for (int n = 1; n <= 5; ++n) {
            const bool on = popup().staron(n)->alpha() == 1.0 && popup().staroff(n)->alpha() == 0.0;
            const bool off = popup().staron(n)->alpha() == 0.0 && popup().staroff(n)->alpha() == 1.0;
            s += on ? '*' : off ? '.' : '?';
        }
        return s;
    }
    void opened() {
        arrivewithpopup();
        ASSERT_TRUE(popupshown());
        h_->advance(250);  // the opening has run
    }
    // A star tap and its alert on screen.
    void ask(int star) {
        // The list of alerts grows over the whole run, so the count has to be taken before the
        // tap. Waiting for a higher count as well as an open alert keeps an earlier alert from
        // passing for the new one.
        const std::size_t before = alerts();
        tapstar(star);
        ASSERT_TRUE(h_->advanceUntil([&] { return alerts() > before && alertopen(); }, 200));
    }
};

// The counter is left to the visits themselves and not set by hand. Running to 23 shows that the
// popup stays away after 21, and comparing the whole set also rules out extra visits in between.
TEST_F(RatingPopup, ComesOnTheThirdEighthFifteenthAndTwentyFirstVisitOfARun) {
    std::set<int> shown;
    for (int visit = 1; visit <= 23; ++visit) {
        arrive();
        // Sampled before leaving, because popupshown() also requires that the overlay has not been
        // removed from the scene.
        if (popupshown()) shown.insert(visit);
        leave();
    }
    EXPECT_EQ(shown, (std::set<int>{3, 8, 15, 21}));
    EXPECT_EQ(h_->errorCount(), 0u);
}

TEST_F(RatingPopup, BuildsOverTheSceneAndOpensItsStarsAfter196Ms) {
    arrivewithpopup();
    ASSERT_TRUE(popupshown());
    const eng::RectRef& overlay = popup().overlay();
    EXPECT_EQ(overlay->parent(), scene()->view().get());
    EXPECT_DOUBLE_EQ(overlay->alpha(), 0.8);
    // The visible width plus 256 to spare, so the overlay covers the letterbox area as well: 736
    // wide when soX is 0.
    EXPECT_DOUBLE_EQ(overlay->width(), 480.0 - 2 * game().soX() + 256);
    EXPECT_DOUBLE_EQ(overlay->height(), 320.0 - 2 * game().soY() + 256);
    EXPECT_EQ(popup().ratetext()->text(), "Please rate!\n\nHow many stars do you give GLIMMERBAY?");
    EXPECT_DOUBLE_EQ(popup().ratetext()->y(), 320 * 0.38);
    for (int n = 1; n <= 5; ++n) {
        // Star 3 is the middle one at 240 and the others follow in steps of 49: 142, 191, 240,
        // 289, 338.
        EXPECT_DOUBLE_EQ(popup().star(n)->x(), 240.0 + 49.0 * (n - 3)) << n;
        EXPECT_DOUBLE_EQ(popup().star(n)->xScale(), 0.5);
        EXPECT_DOUBLE_EQ(popup().star(n)->alpha(), 0.0);
    }
    EXPECT_EQ(lit(), "?????") << "off pictures at 0.9 before any tap";
    EXPECT_DOUBLE_EQ(popup().staroff(1)->alpha(), 0.9);

    // A tap in the opening reaches no star (and nothing below the overlay).
    tapstar(3);
    // Still inside the opening, so an alert raised by the early tap would have had time to appear.
    h_->advance(50);
    EXPECT_EQ(alerts(), 0u);
    // The same tap is repeated once star 1 is fully opaque. Exactly one alert then proves that the
    // early tap was dropped and not merely delayed.
    h_->advanceUntil([&] { return popup().star(1)->alpha() == 1.0; }, 300);
    EXPECT_EQ(popup().star(5)->name, "star5");
    EXPECT_DOUBLE_EQ(popup().ratetext()->alpha(), 1.0);
    tapstar(3);
    h_->advance(20);
    EXPECT_EQ(alerts(), 1u);
    EXPECT_EQ(h_->errorCount(), 0u);
}

// The order 3, 5, 1 makes the row grow and shrink: the last tap has to put out stars 2 to 5 again.
// Together with the tap on star 4 in the next test it places the change of alert between 3 and 4
// stars.
TEST_F(RatingPopup, StarsLightUpToTheTappedOneAndPickTheirAlert) {
    opened();
    ask(3);
    EXPECT_EQ(lit(), "***..");
    EXPECT_EQ(lastalert().title, "Please note:");
    EXPECT_EQ(lastalert().buttons, (std::vector<std::string>{"no", "Yes!"}));
    h_->dismissAlert();
    h_->advance(50);
    ask(5);
    EXPECT_EQ(lit(), "*****");
    EXPECT_EQ(lastalert().title, "Thank you!");
    h_->dismissAlert();
    h_->advance(50);
    ask(1);
    EXPECT_EQ(lit(), "*....");
    EXPECT_EQ(lastalert().title, "Please note:");
    h_->dismissAlert();
    // Twice the 1500 ms after which an answered popup closes, so a close wrongly started by a
    // dismissal would have run by now.
    h_->advance(3000);
    EXPECT_TRUE(popupshown()) << "a dismissal leaves the popup open";
    EXPECT_EQ(links(), 0u);
}

TEST_F(RatingPopup, OnlyATouchThatBeganOnAStarCounts) {
    opened();
    // Began on the band beside the stars, ended on star 2: nothing.
    engine().touches().queue(eng::TouchPhase::Began, 100, 176, 1);
    // A frame between the two phases lets the touch begin where it was put down, before its end is
    // queued over the star.
    h_->frames(1);
    const eng::Point s2 = centre(popup().star(2));
    engine().touches().queue(eng::TouchPhase::Ended, s2.x, s2.y, 1);
    h_->frames(3);
    EXPECT_EQ(alerts(), 0u);
    // Began on star 4, ended far beside it: a tap on star 4.
    const eng::Point s4 = centre(popup().star(4));
    // The reverse case: the star keeps the touch once it has begun there, so the release at (20,
    // 20) still counts, and the star returns from its dip of 2, from 178 to 176.
    engine().touches().queue(eng::TouchPhase::Began, s4.x, s4.y, 1);
    h_->frames(1);
    EXPECT_DOUBLE_EQ(popup().star(4)->y(), 320 * 0.55 + 2) << "the held star dips";
    engine().touches().queue(eng::TouchPhase::Ended, 20, 20, 1);
    h_->frames(3);
    EXPECT_DOUBLE_EQ(popup().star(4)->y(), 320 * 0.55);
    ASSERT_EQ(alerts(), 1u);
    EXPECT_EQ(lastalert().title, "Thank you!");
    EXPECT_EQ(lit(), "****.");
}

// One language's expected texts. The code is what gets passed to ratingtexts; the two alert titles
// are for low and high ratings in that order.
struct LanguageRow {
    const char* code;
    const char* question;
    const char* feedbacktitle;
    const char* ratingtitle;
    const char* no;
    const char* yes;
};

TEST_F(RatingPopup, TextsFollowTheDeviceLanguageWithEnglishForAnyOther) {
    const LanguageRow rows[] = {
        {"de", "Bewertung!\n\nWieviele Sterne gibst Du GLIMMERBAY?", "Bitte beachte:", "Vielen Dank!", "Nein", "JA!"},
        {"fr", "Donnez votre avis!\n\nCombien d'étoiles donnes-tu à GLIMMERBAY?", "S'il vous plaît noter:",
         "Je vous remercie!", "Non", "Oui!"},
        {"es", "Opinar!\n\n¿Cuántas estrellas le das GLIMMERBAY?", "Por favor tenga en cuenta:", "Gracias!", "no",
         "Sí!"},
        {"it", "Recensione!\n\nQuante stelle hai dato alla GLIMMERBAY?", "Nota:", "Grazie!", "no", "Sì!"},
        {"no", "Gjennomgå!\n\nHvor mange stjerner gir du GLIMMERBAY?", "Vennligst merk:", "Takk!", "Nei", "Ja!"},
        {"nl", "Geef je mening!\n\nHoeveel sterren geef je GLIMMERBAY?", "Let op:", "Bedankt!", "Nee", "Yes!"},
        {"da", "Gennemgå!\n\nHvor mange stjerner giver du GLIMMERBAY?", "Bemærk venligst:", "Tak!", "Nej", "Ja!"},
        {"sv", "Granska!\n\nHur många stjärnor ger du GLIMMERBAY?", "Observera:", "Tack!", "Nej", "Yes!"},
        {"fi", "Arvostelu!\n\nKuinka monta tähteä annat GLIMMERBAY?", "Huomaa:", "Kiitos!", "Ei", "Kyllä!"},
        {"ru", "Обзор!\n\nСколько звезд вы даете GLIMMERBAY?", "Пожалуйста обратите внимание:", "Большое спасибо!",
         "Нет", "Да!"},
        {"pt", "Comente!\n\nQuantas estrelas você atribui à GLIMMERBAY?", "Por favor note:", "Obrigado!", "Não",
         "Sim!"},
        {"tr", "İnceleme!\n\nGLIMMERBAY'e kaç yıldız veriyorsunuz?", "Lütfen dikkat:", "Teşekkür ederim!", "Hayır",
         "Evet!"},
        {"ja", "確認！\n\nGLIMMERBAYはどのくらいの星に与えられますか？", "注意してください。", "ありがとうございます！",
         "いいえ", "はい！"},
        {"zh", "发表评论！\n\n你有多少颗星给予GLIMMERBAY？", "请注意：", "谢谢！", "不", "是的！"},
        {"ko", "검토!\n\nGLIMMERBAY는 몇 개나됩니까?", "참고 사항 :", "고마워요!", "안돼", "예!"},
        {"pl", "Sprawdź!\n\nIle gwiazdek dajesz GLIMMERBAY?", "Uwaga:", "Dziękuję", "Nie", "Tak!"},
        {"cs", "Přečíst!\n\nKolik hvězd dáváte GLIMMERBAY?", "Vezměte prosím na vědomí:", "Děkuji!", "Ne", "Ano!"},
        {"vi", "Xem xét!\n\nCó bao nhiêu ngôi sao bạn cho GLIMMERBAY?", "Xin lưu ý:", "Cảm ơn bạn!", "Không", "Có!"},
    };
    // Has an empty code because it is the fallback and is checked against several codes below.
    const LanguageRow english = {"", "Please rate!\n\nHow many stars do you give GLIMMERBAY?", "Please note:",
                                 "Thank you!", "no", "Yes!"};
    // The fields are C strings, so they are compared by content; a plain equality check would
    // compare addresses.
    auto check = [](const std::string& code, const LanguageRow& r) {
        const game::RatingTexts& t = game::ratingtexts(code);
        EXPECT_STREQ(t.question, r.question) << code;
        EXPECT_STREQ(t.feedbacktitle, r.feedbacktitle) << code;
        EXPECT_STREQ(t.ratingtitle, r.ratingtitle) << code;
        EXPECT_STREQ(t.nobutton, r.no) << code;
        EXPECT_STREQ(t.yesbutton, r.yes) << code;
    };
    for (const LanguageRow& r : rows) check(r.code, r);
    // Codes must match exactly: "nb" does not count as "no", nor "DE" as "de". An empty code gets
    // English too, as do languages without a row here.
    for (const char* other : {"en", "el", "id", "th", "nb", "DE", ""}) check(other, english);
    // Looks for a piece that spans the paragraph break, so the check covers the blank line between
    // the two sentences as well as the words.
    EXPECT_NE(std::string(game::ratingtexts("de").ratingmessage).find("könntest!\n\nMöchtest"), std::string::npos);

    // In the scene: the question at build, the alert texts at the release, both by the language.
    game().globals.globallanguage = "ja";
    opened();
    // Row 12 counted from 0 is "ja"; a row inserted above it would shift this index.
    EXPECT_EQ(popup().ratetext()->text(), rows[12].question);
    // Switched while the popup is open, so a Korean alert over a Japanese question shows that the
    // alert's texts are looked up at the tap and not stored when the popup is built.
    game().globals.globallanguage = "ko";
    ask(4);
    EXPECT_EQ(lastalert().title, "고마워요!");
    EXPECT_EQ(lastalert().message,
              "GLIMMERBAY를 좋아하기 때문에 상점에서 게임을 직접 평가할 수도 있습니다. GLIMMERBAY에 대한 새로운 "
              "업데이트를 개발하는 데 도움을 주시겠습니까?");
    EXPECT_EQ(lastalert().buttons, (std::vector<std::string>{"안돼", "예!"}));
}

TEST_F(RatingPopup, FirstButtonClosesAfter1500MsAndOpensNothing) {
    opened();
    ask(2);
    // Buttons are numbered from 1, so this is the refusing one, "no" in English.
    h_->answerAlert(1);
    h_->frames(1);
    const double answered = h_->now();
    ASSERT_TRUE(h_->advanceUntil([&] { return !popupshown(); }, 2000));
    // The clock is read one frame after the answer, and the wait ends on a whole frame too; the 20
    // ms allow for that rounding.
    EXPECT_NEAR(h_->now() - answered, 1500, 20);
    EXPECT_FALSE(popup().isopen());
    EXPECT_EQ(alerts(), 1u) << "no gate";
    EXPECT_EQ(links(), 0u);
}

// Covers both links and one wrong answer. Low stars lead to the feedback mail and high ones to the
// game's page; for star 4 the link in the table is not used, since nothing may open.
TEST_F(RatingPopup, SecondButtonAsksTheGateAt300MsAndOnlyARightAnswerOpensTheLink) {
    struct Case {
        int star;
        bool right;
        std::string link;
    };
    for (const Case& c : {Case{1, true, promptstest::kMail}, Case{5, true, promptstest::kGameUrl},
                          Case{4, false, promptstest::kGameUrl}}) {
        SCOPED_TRACE(c.star);
        // A fresh boot per case starts the records of alerts and links from zero, which the counts
        // below rely on.
        bootprompts();
        opened();
        ask(c.star);
        h_->answerAlert(2);
        h_->frames(1);
        const double answered = h_->now();
        // The rating alert is the first and the gate the second. The wait also needs the gate to
        // be open, because it is answered next.
        ASSERT_TRUE(h_->advanceUntil([&] { return alerts() == 2u && alertopen(); }, 1000));
        EXPECT_NEAR(h_->now() - answered, 300, 20);
        const eng::AlertRecord gate = lastalert();
        ASSERT_EQ(gate.buttons.size(), 3u);
        EXPECT_EQ(gate.buttons[0], "50");
        EXPECT_EQ(gate.buttons[1], "70");
        EXPECT_EQ(gate.buttons[2], "Exit");
        // Either sum may come up, and the buttons stay the same: 20 + 30 = 50 is button 1, 40 + 30
        // = 70 is button 2. The title therefore decides which answer is right.
        const bool q1 = gate.title == "Please solve this to enter the parent area 20 + 30 = ?";
        const bool q2 = gate.title == "Please solve this to enter the parent area 40 + 30 = ?";
        ASSERT_TRUE(q1 || q2) << gate.title;
        const int right = q1 ? 1 : 2;
        // 3 - right swaps 1 and 2, so the wrong case picks the other number and not the Exit
        // button, which is 3.
        h_->answerAlert(c.right ? right : 3 - right);
        h_->frames(2);
        if (c.right) {
            ASSERT_EQ(links(), 1u);
            EXPECT_EQ(h_->linksOpened()[0].url, c.link);
        } else {
            EXPECT_EQ(links(), 0u);
        }
        // The popup closes 1500 ms after the rating alert's answer, whether the gate was passed or
        // not; the gate's answer does not restart that time.
        ASSERT_TRUE(h_->advanceUntil([&] { return !popupshown(); }, 1500));
        EXPECT_NEAR(h_->now() - answered, 1500, 20);
    }
}

// The first answer starts the close, and a second star is tapped 1000 ms into it. The popup still
// goes at 1500 ms with the second alert on screen, and answering that alert afterwards must still
// lead to a gate.
TEST_F(RatingPopup, ASecondAnswerWhileClosingStillGetsItsGate) {
    opened();
    ask(5);
    h_->answerAlert(1);
    h_->frames(1);
    const double first = h_->now();
    h_->advance(1000);
    ask(2);
    ASSERT_TRUE(h_->advanceUntil([&] { return !popupshown(); }, 1000));
    EXPECT_NEAR(h_->now() - first, 1500, 20) << "closes after the first answer";
    // The second alert, still open, is answered after the close.
    h_->answerAlert(2);
    h_->frames(1);
    // The third alert: one for star 5, one for star 2, then the gate. Its three buttons, checked
    // next, tell it from a rating alert, which has two.
    ASSERT_TRUE(h_->advanceUntil([&] { return alerts() == 3u; }, 1000)) << "the second answer's gate";
    EXPECT_EQ(lastalert().buttons.size(), 3u);
    // Long enough for a close started by the second answer to run on a popup that is already gone,
    // which must not raise an error.
    h_->advance(3000);
    EXPECT_EQ(h_->errorCount(), 0u);
}

TEST_F(RatingPopup, AnotherPopupReplacesTheOpenOneUnlit) {
    opened();
    ask(4);
    h_->dismissAlert();
    h_->advance(50);
    // Keeps the first overlay, since popup().overlay() refers to the new one after the next call
    // and the old one could no longer be asked whether it was removed.
    const eng::RectRef old = popup().overlay();
    // Called directly on the current view, past the visit counter that normally decides when the
    // popup comes.
    real_->showratingpopup(scene()->view());
    EXPECT_TRUE(old->isRemoved());
    ASSERT_TRUE(popupshown());
    h_->advance(250);
    // Back to the untapped state: the four stars lit in the replaced popup are not carried over.
    EXPECT_EQ(lit(), "?????");
    EXPECT_DOUBLE_EQ(popup().staroff(4)->alpha(), 0.9);
    EXPECT_EQ(h_->errorCount(), 0u);
}

TEST_F(RatingPopup, LeavingWhileACallIsPendingReachesNothingRemoved) {
    opened();
    ask(5);
    h_->answerAlert(2);
    h_->frames(2);
    // Out before the gate's 300 ms and the close's 1500 ms are due.
    leave();
    // Passes both pending times, so a timer that outlived the visit would fire here. The one alert
    // counted is the rating alert itself.
    h_->advance(2000);
    EXPECT_EQ(alerts(), 1u) << "the visit's gate call ended with the visit";
    EXPECT_EQ(links(), 0u);
    // A later popup starts clean.
    game().globals.sessioncounter = 3;
    // With the counter back at 3 this visit is due for a popup again, and it has to come up
    // although the last one was left with its close still pending.
    arrive();
    EXPECT_TRUE(popupshown());
    EXPECT_EQ(h_->errorCount(), 0u);
}

}  // namespace
