// Alerts: answered without blocking the frame, one at a time, by script headless or by the
// panel on desktop; "back" answers "no button". Also the error boundary around what runs
// meanwhile.
#include "engine/platform/alerts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/platform/platform.hpp"
#include "support/harness.hpp"

namespace {

using eng::AlertRecord;

// The frame in which something at time ms first happens.
long frameAt(double ms) { return static_cast<long>(std::ceil(ms / eng::kFrameMs - 1e-9)); }
// Cast to long so that it compares directly with what frameAt gives.
long frameNow(support::Harness& h) { return static_cast<long>(h.engine().frameCount()); }

// GoogleTest builds a new fixture for each test, so the harness, its clock, the alert records and
// the answers list start afresh every time.
class AlertsTest : public ::testing::Test {
  protected:
    support::Harness h;
    eng::Platform& platform() { return h.platform(); }

    struct Answer {
        int button;
        long frame;
    };
    std::vector<Answer> answers;
    // An onAnswer that records what it got and when.
    eng::Alerts::AnswerFn recorder() {
        return [this](int b) { answers.push_back({b, frameNow(h)}); };
    }
};

TEST_F(AlertsTest, AScriptedAnswerArrivesInTheFrameItFallsDue) {
    struct Case {
        int button;
        double delayMs;
    };
    // Button 0 stands for "no button". The last delay is three sixtieths of a second, a value
    // computed in floating point; the small allowance in frameAt keeps such a rounding error from
    // moving the expected frame on by one.
    const Case cases[] = {{1, 0}, {2, 100}, {3, 250}, {0, 50}, {2, 1000.0 / 60 * 3}};
    for (const Case& c : cases) {
        // A new harness for each case keeps its scripts and records apart, so record 0 below
        // belongs to this case.
        support::Harness hh;
        std::vector<Answer> got;
        hh.frames(2);
        hh.answerAlert(c.button, c.delayMs);
        const double opened = hh.now();
        hh.platform().showAlert("Rate us", "Do you like it?", {"Later", "Yes", "No"}, [&](int b) {
            got.push_back({b, frameNow(hh)});
        });
        ASSERT_TRUE(hh.platform().alerts().isOpen());
        // Runs 100 ms past the due time, so a second, unwanted answer would show up in the count
        // too.
        hh.advance(c.delayMs + 100);
        ASSERT_EQ(got.size(), 1u) << "button " << c.button << " after " << c.delayMs;
        EXPECT_EQ(got[0].button, c.button);
        // Shown between frames, so even a zero delay lands in the next frame.
        EXPECT_EQ(got[0].frame, std::max(frameAt(opened + c.delayMs), frameAt(opened) + 1)) << c.delayMs;
        const AlertRecord& rec = hh.alertsShown().at(0);
        EXPECT_EQ(rec.answer, c.button);
        EXPECT_EQ(rec.title, "Rate us");
        EXPECT_EQ(rec.buttons, (std::vector<std::string>{"Later", "Yes", "No"}));
        EXPECT_FALSE(hh.platform().alerts().isOpen());
    }
}

TEST_F(AlertsTest, ASecondAlertWaitsItsTurnAndOnesShownFromAnAnswerQueueBehind) {
    // Scripts are used up in the order the alerts open, not per title: "first" gets button 1 after
    // 100 ms, "second" button 2 after 50 ms and "third" no button at once.
    h.answerAlert(1, 100);
    h.answerAlert(2, 50);
    h.answerAlert(0, 0);
    std::vector<std::string> order;
    platform().showAlert("first", "", {"a", "b"}, [&](int b) {
        order.push_back("first " + std::to_string(b));
        // Shown while "second" waits: it must come after it.
        platform().showAlert("third", "", {"a", "b"},
                             [&](int b3) { order.push_back("third " + std::to_string(b3)); });
    });
    platform().showAlert("second", "", {"a", "b"},
                         [&](int b) { order.push_back("second " + std::to_string(b)); });
    EXPECT_EQ(platform().alerts().current()->title, "first");
    EXPECT_EQ(platform().alerts().waiting(), 1u);

    // 60 ms lies beyond the second script's 50 ms but short of the first's 100 ms, so an answer
    // here would mean that the waiting alert's delay was already running.
    h.advance(60);
    EXPECT_TRUE(order.empty())
        << "the second alert's script runs from when it opens, not from when it was shown";
    h.advance(500);
    EXPECT_EQ(order, (std::vector<std::string>{"first 1", "second 2", "third 0"}));

    const auto& shown = h.alertsShown();
    ASSERT_EQ(shown.size(), 3u);
    // The next alert opens at the very time the one before it is answered, with no idle frame
    // between them.
    EXPECT_DOUBLE_EQ(shown[1].openedMs, shown[0].answeredMs);
    // The answer comes no earlier than 50 ms after opening and less than one frame later; the tiny
    // slack covers rounding of the times.
    EXPECT_GE(shown[1].answeredMs, shown[1].openedMs + 50 - 1e-6);
    EXPECT_LT(shown[1].answeredMs, shown[1].openedMs + 50 + eng::kFrameMs);
    // Both were requested between the same two frames, so the wait in the queue shows in openedMs
    // alone.
    EXPECT_DOUBLE_EQ(shown[0].requestedMs, shown[1].requestedMs);
}

TEST_F(AlertsTest, BackAnswersNoButtonAndNeverReachesTheGame) {
    int gameBacks = 0;
    // Returning false leaves the key unconsumed, which is what lets it travel on to the system in
    // the second half of the test.
    h.engine().keys().addListener("onKeyEvent", [&](const eng::KeyEvent& e) {
        if (e.keyName == "back") ++gameBacks;
        return false;
    });
    platform().showAlert("Leave?", "", {"Stay", "Leave"}, recorder());
    h.back();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].button, 0);
    EXPECT_EQ(gameBacks, 0) << "neither the press nor the release reaches the game while the alert is open";
    EXPECT_EQ(h.systemBacks(), 0u);
    EXPECT_EQ(h.errorCount(), 0u);

    // Closed: back is the game's (and then the system's) again.
    h.back();
    // One h.back() is a press and a release, and the listener counts both, while the system sees a
    // single back.
    EXPECT_EQ(gameBacks, 2);
    EXPECT_EQ(h.systemBacks(), 1u);
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(AlertsTest, AnUnscriptedAlertStaysOpenAndRecordedUntilAScriptComes) {
    h.advance(200);
    const double shownAt = h.now();
    platform().showAlert("Feedback", "Tell us what you think", {"Mail", "Later"}, recorder());
    h.advance(10000);
    ASSERT_TRUE(platform().alerts().isOpen());
    const AlertRecord& rec = h.alertsShown().at(0);
    EXPECT_EQ(rec.title, "Feedback");
    EXPECT_EQ(rec.message, "Tell us what you think");
    EXPECT_EQ(rec.buttons, (std::vector<std::string>{"Mail", "Later"}));
    EXPECT_DOUBLE_EQ(rec.requestedMs, shownAt);
    EXPECT_DOUBLE_EQ(rec.openedMs, shownAt);
    // -1 marks an alert that is still unanswered, as 0 already means that it was closed without a
    // button.
    EXPECT_EQ(rec.answer, -1);
    EXPECT_TRUE(answers.empty());

    // A script written now counts its delay from now.
    const double scriptedAt = h.now();
    // The alert has been open for ten seconds by now. Were the 100 ms counted from its opening,
    // the answer would be long overdue and land in an earlier frame than the one expected below.
    h.answerAlert(1, 100);
    h.advance(300);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].frame, frameAt(scriptedAt + 100));
}

TEST_F(AlertsTest, ClosedScopesDropTheAnswerAndBadButtonsAreNoButton) {
    auto scope = std::make_unique<eng::Scope>();
    // The two scripts fall to "gone" and "next" in that order; the second names a button that its
    // alert does not have.
    h.answerAlert(2, 0);
    h.answerAlert(7, 0);
    platform().showAlert("gone", "", {"a", "b"}, recorder(), scope->token());
    platform().showAlert("next", "", {"a", "b"}, recorder());
    // The scope closes before a frame has run, so the alert is still open when its callback loses
    // its owner. The alert must still take its script, record answer 2 and make way for "next".
    scope.reset();
    h.frames(5);
    ASSERT_EQ(answers.size(), 1u) << "the first answer is dropped, but its alert closes";
    EXPECT_EQ(answers[0].button, 0) << "7 is no button of a two-button alert";
    EXPECT_EQ(h.alertsShown()[0].answer, 2);
    EXPECT_FALSE(platform().alerts().isOpen());
    EXPECT_TRUE(h.logged("no button of it"));

    // Four buttons keep three; none gets "OK".
    platform().showAlert("many", "", {"1", "2", "3", "4"}, {});
    platform().showAlert("none", "", {}, {});
    EXPECT_EQ(h.alertsShown()[2].buttons.size(), 3u);
    EXPECT_EQ(h.alertsShown()[3].buttons, (std::vector<std::string>{"OK"}));
}

// [SECTION] The frame goes on

TEST_F(AlertsTest, TimersAndTheErrorBoundaryGoOnWhileAnAlertIsOpen) {
    std::vector<eng::ErrorEvent> errors;
    const int token = platform().addErrorListener([&](const eng::ErrorEvent& e) {
        errors.push_back(e);
        return true;
    });
    platform().showAlert("Wait", "", {"OK", "Cancel"}, recorder());

    int ticks = 0;
    // The closing 0 makes this timer repeat without end, so 1000 ms give 10 ticks. The throwing
    // timer after it has no such argument and fires once, hence the single error.
    h.engine().timers().after(
        100, [&](eng::TimerHandle, int) { ++ticks; }, 0);
    h.engine().timers().after(250, [](eng::TimerHandle, int) { throw std::runtime_error("pour failed"); });
    h.advance(1000);
    EXPECT_EQ(ticks, 10) << "timers fire on schedule while the alert is open";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "pour failed");
    EXPECT_NE(errors[0].stack.find("timer"), std::string::npos) << errors[0].stack;
    EXPECT_NE(errors[0].stack.find("alerts_test.cpp"), std::string::npos) << "names where it was registered";
    EXPECT_TRUE(platform().alerts().isOpen());

    // A throwing answer is reported too, and the next alert still opens.
    platform().showAlert("after", "", {"OK", "Cancel"}, recorder());
    // The first script answers "Wait", which has been open all along, and the second "after",
    // which opens once "Wait" closes. That is why one answer is expected after one frame and the
    // other within two more.
    h.answerAlert(1, 0);
    h.answerAlert(2, 0);
    h.frames(1);
    ASSERT_EQ(answers.size(), 1u);
    h.frames(2);
    EXPECT_EQ(answers.size(), 2u);

    platform().showAlert("throws", "", {"OK", "Cancel"}, [](int) { throw std::logic_error("bad answer"); });
    h.answerAlert(1, 0);
    h.frames(3);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].message, "bad answer");
    EXPECT_NE(errors[1].stack.find("alert answer"), std::string::npos);

    platform().removeErrorListener(token);
    h.engine().timers().after(10, [](eng::TimerHandle, int) { throw std::runtime_error("unheard"); });
    h.frames(2);
    EXPECT_EQ(errors.size(), 2u) << "a removed listener hears nothing";
    // The three are "pour failed", "bad answer" and "unheard": the harness counts an error whether
    // or not a listener is there to hear it.
    EXPECT_EQ(h.errorCount(), 3u);
    // Expects one tick for every full 100 ms since the start; the small addition keeps a time just
    // under a multiple from being cut down to the tick before.
    EXPECT_EQ(ticks, static_cast<int>(h.now() / 100 + 1e-9)) << "the throwing timers stopped nothing";
}

// [SECTION] Desktop panel

class AlertPanel : public ::testing::Test {
  protected:
    // Declared first and so destroyed last: the alerts below are built on this harness's clock,
    // keys and top level.
    support::Harness h;
    std::unique_ptr<eng::Alerts> alerts;
    // Not owned here. The presenter belongs to alerts, so this pointer must not be used after
    // TearDown has reset it.
    eng::PanelAlertPresenter* panel = nullptr;
    std::vector<int> answers;
    eng::FrameListenerHandle driver;

    void SetUp() override {
        auto p = std::make_unique<eng::PanelAlertPresenter>(h.engine().topLevel(), h.text(),
                                                            [this] { return h.engine().letterbox(); });
        // Must be taken before the move below, which leaves p empty.
        panel = p.get();
        // Takes over the key interceptor from the harness's own alerts for this test.
        alerts = std::make_unique<eng::Alerts>(h.engine().clock(), h.engine().keys(), std::move(p));
        // The harness drives its own alerts, not this second set, so a frame listener runs the
        // input phase here. A chosen button therefore needs a frame to become an answer, which is
        // why the tests call h.frames(1) after a tap.
        driver = h.engine().timers().onFrame([this](const eng::FrameEvent&) { alerts->inputPhase(); });
    }
    void TearDown() override {
        // Goes before the reset, because the listener reaches through alerts on every frame.
        h.engine().timers().removeFrameListener(driver);
        alerts.reset();
    }
    void show(std::vector<std::string> buttons) {
        alerts->show("Rate the game", "How many stars would you give it? Your rating helps us a lot.",
                     std::move(buttons), [this](int b) { answers.push_back(b); });
    }
};

TEST_F(AlertPanel, ButtonsAnswerInOrderAndTheDimmingSwallowsEveryOtherTouch) {
    int gameTouches = 0;
    // Centred at (240, 160) and 480 x 320 in size, so it lies under all the points touched below.
    auto under = h.engine().newRect(h.engine().stage(), 240, 160, 480, 320);
    auto count = [&](eng::TouchEvent& e) {
        if (e.phase == eng::TouchPhase::Began) ++gameTouches;
        // Returning true ends the touch at the rectangle, so the last tap counts once and not
        // again in the screen listener.
        return true;
    };
    under->addTouchListener("game", count);
    h.engine().touches().addScreenListener("screen", count);

    show({"Later", "Rate", "Never"});
    ASSERT_NE(panel->panel(), nullptr);
    EXPECT_EQ(panel->panel()->parent(), h.engine().topLevel().get())
        << "above the stage, out of the game's reach";

    // Buttons left to right in the order given, inside the panel.
    const auto b1 = *panel->buttonCentre(1), b2 = *panel->buttonCentre(2), b3 = *panel->buttonCentre(3);
    EXPECT_LT(b1.x, b2.x);
    EXPECT_LT(b2.x, b3.x);

    h.tap(20, 20);    // on the dimming, far from the panel
    h.tap(240, 160);  // on the panel's message
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(gameTouches, 0);

    // A touch that starts on one button and ends on another chooses nothing.
    h.drag({{b1.x, b1.y, 0}, {b3.x, b3.y, 50}});
    // Gives the input phase a chance to deliver a wrong choice before the list is checked for
    // being empty.
    h.frames(1);
    EXPECT_TRUE(answers.empty());

    h.tap(b2.x, b2.y);
    h.frames(1);
    EXPECT_EQ(answers, std::vector<int>{2});
    EXPECT_EQ(panel->panel(), nullptr);
    // The dimming must go along with the panel, or it would keep swallowing touches.
    EXPECT_EQ(h.engine().topLevel()->numChildren(), 0);
    h.tap(240, 160);
    EXPECT_EQ(gameTouches, 1) << "touches are the game's again once the panel is gone";
    EXPECT_EQ(h.errorCount(), 0u);
}

TEST_F(AlertPanel, TextIsMeasuredAndLaidOutInsideThePanelAndBackAnswersNoButton) {
    show({"OK", "Cancel"});
    ASSERT_NE(panel->panel(), nullptr);
    const eng::GroupRef& root = panel->panel();
    eng::Bounds panelBox;
    std::vector<eng::TextRef> texts;
    for (const auto& c : root->children()) {
        // Keeps the text children in the order they were added, so the checks below rely on the
        // title coming first and the message second.
        if (auto t = std::dynamic_pointer_cast<eng::Text>(c)) texts.push_back(t);
    }
    ASSERT_EQ(texts.size(), 4u) << "title, message and one label per button";
    EXPECT_EQ(texts[0]->text(), "Rate the game");
    // The panel rect is the second child (after the dimming).
    const eng::Bounds frame = root->child(2)->contentBounds();
    for (const auto& t : texts) {
        const eng::Bounds b = t->contentBounds();
        // A width above zero shows that the text was really measured; an empty box would pass the
        // containment checks below without proving anything.
        EXPECT_GT(b.width(), 0.0) << t->text();
        EXPECT_GE(b.xMin, frame.xMin - 1e-9) << t->text();
        EXPECT_LE(b.xMax, frame.xMax + 1e-9) << t->text();
        EXPECT_GE(b.yMin, frame.yMin - 1e-9) << t->text();
        EXPECT_LE(b.yMax, frame.yMax + 1e-9) << t->text();
    }
    EXPECT_GT(texts[1]->contentBounds().yMin, texts[0]->contentBounds().yMax - 1e-9)
        << "message below the title";

    h.back();
    EXPECT_EQ(answers, std::vector<int>{0});
    EXPECT_EQ(panel->panel(), nullptr);
}

}  // namespace
