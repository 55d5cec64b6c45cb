#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/harness.hpp"

namespace {

// Every error report from now on, for as long as the harness lives.
const std::vector<eng::ErrorEvent>& recordErrors(support::Harness& h) {
    auto errors = std::make_shared<std::vector<eng::ErrorEvent>>();
    h.platform().addErrorListener([errors](const eng::ErrorEvent& e) {
        errors->push_back(e);
        return true;
    });
    return *errors;  // kept alive by the listener
}

// A callback that registers many more of its own kind and then throws: the list holding its
// registration site grows (and moves) under it, and the error report must still name the site.
enum class Kind { Timer, FrameListener, TweenStart };

class ErrorBoundaryAfterGrowth : public ::testing::TestWithParam<Kind> {};

TEST_P(ErrorBoundaryAfterGrowth, ReportNamesTheRegistrationSite) {
    support::Harness h;
    const std::vector<eng::ErrorEvent>& errors = recordErrors(h);
    auto& timers = h.engine().timers();
    auto& tweens = h.engine().tweens();
    const auto target = h.engine().newRect(h.engine().stage(), 0, 0, 10, 10);
    constexpr int kMore = 300;
    bool grown = false;

    switch (GetParam()) {
    case Kind::Timer:
        timers.after(10, [&](eng::TimerHandle, int) {
            for (int i = 0; i < kMore; ++i) timers.after(1000, [](eng::TimerHandle, int) {});
            throw std::runtime_error("grew and threw");
        });
        break;
    case Kind::FrameListener:
        timers.onFrame([&](const eng::FrameEvent&) {
            if (grown) return;
            grown = true;
            for (int i = 0; i < kMore; ++i) timers.onFrame([](const eng::FrameEvent&) {});
            throw std::runtime_error("grew and threw");
        });
        break;
    case Kind::TweenStart:
        tweens.to(target, {{eng::Prop::X, 50}},
                  {.timeMs = 100, .delayMs = 20, .onStart = [&] {
                       for (int i = 0; i < kMore; ++i) tweens.to(target, {{eng::Prop::Y, 5}}, {.timeMs = 1000});
                       throw std::runtime_error("grew and threw");
                   }});
        break;
    }
    h.frames(3);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "grew and threw");
    EXPECT_NE(errors[0].stack.find("error_boundary_test.cpp"), std::string::npos) << errors[0].stack;
    EXPECT_EQ(h.errorCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Callbacks, ErrorBoundaryAfterGrowth,
                         ::testing::Values(Kind::Timer, Kind::FrameListener, Kind::TweenStart));

// Touch listeners on objects and sprite listeners name where they were registered, as every
// other callback does.
TEST(ErrorBoundary, ObjectAndSpriteListenersNameTheirRegistrationSite) {
    support::Harness h;
    const std::vector<eng::ErrorEvent>& errors = recordErrors(h);
    auto& e = h.engine();
    auto button = e.newRect(e.stage(), 100, 100, 40, 40);
    button->name = "button";
    button->addTouchListener("press", [](eng::TouchEvent&) -> bool { throw std::runtime_error("touch threw"); });
    h.tap(100, 100);
    auto sheet = e.newImageSheet("images/missing-sheet.png", 32, 32, 4, 128, 32);
    auto sprite = e.newSprite(e.stage(), sheet, {eng::Sequence{"run", 1, 4, {}, 100, 0, nullptr}});
    sprite->setSpriteListener([](eng::Sprite&, eng::SpritePhase) { throw std::runtime_error("sprite threw"); });
    sprite->play();
    h.frames(2);
    ASSERT_GE(errors.size(), 2u);
    for (const auto& err : errors) {
        EXPECT_NE(err.stack.find("error_boundary_test.cpp"), std::string::npos) << err.message << ": " << err.stack;
    }
    EXPECT_NE(errors[0].stack.find("'press' on object"), std::string::npos) << errors[0].stack;
}

}  // namespace
