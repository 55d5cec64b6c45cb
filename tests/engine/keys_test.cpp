/*
 * Feeds key events to a KeyDispatcher and records who receives them. An event goes first to the
 * interceptor, if one is set, then to the listeners in registration order until one returns true.
 * A back release that nobody handled is counted and passed to the system back hook. Tests either
 * call deliver for one event at a time, whose result tells whether it was handled, or queue
 * several and let dispatch drain them. Listeners can be tied to a Scope, and closing it ends them
 * even while an event is being delivered.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/errors.hpp"
#include "engine/input/key_dispatcher.hpp"

namespace {

using eng::KeyEvent;
using eng::KeyPhase;

KeyEvent back(KeyPhase p) { return {p, "back"}; }

// The hook counts into system, so a test reads that counter to see how many back releases fell
// through to the platform.
class Keys : public ::testing::Test {
  protected:
    void SetUp() override {
        keys.setSystemBackHook([this] { ++system; });
    }
    eng::KeyDispatcher keys;
    int system = 0;
};

// The game's back-key listener handles some releases and never a press; only an unhandled
// release reaches the system.
TEST_F(Keys, OnlyUnhandledBackReleaseReachesTheSystem) {
    struct Case {
        KeyEvent event;
        bool listenerHandles;
        bool handled;
        int systemCalls;
    };
    const Case cases[] = {
        {back(KeyPhase::Up), true, true, 0},     {back(KeyPhase::Up), false, false, 1},
        {back(KeyPhase::Down), false, false, 0}, {back(KeyPhase::Down), true, true, 0},
        {{KeyPhase::Up, "a"}, false, false, 0},
    };
    for (const Case& c : cases) {
        // A fresh dispatcher for each case, because unhandledBackCount adds up over the
        // dispatcher's life and is compared with this one case's expectation.
        eng::KeyDispatcher k;
        int hooks = 0;
        k.setSystemBackHook([&] { ++hooks; });
        k.addListener("onKeyEvent", [&](const KeyEvent&) { return c.listenerHandles; });
        // Calling the system hook does not make the event handled: the unhandled back release
        // returns false and still runs the hook once.
        EXPECT_EQ(k.deliver(c.event), c.handled) << c.event.keyName << " handles=" << c.listenerHandles;
        EXPECT_EQ(hooks, c.systemCalls);
        EXPECT_EQ(k.unhandledBackCount(), static_cast<std::size_t>(c.systemCalls));
    }
}

TEST_F(Keys, ListenersRunInOrderUntilOneHandles) {
    std::vector<std::string> order;
    keys.addListener("first", [&](const KeyEvent&) { return order.push_back("first"), false; });
    keys.addListener("second", [&](const KeyEvent&) { return order.push_back("second"), true; });
    keys.addListener("third", [&](const KeyEvent&) { return order.push_back("third"), true; });
    keys.addListener("first", [&](const KeyEvent&) { return order.push_back("again"), true; });  // ignored
    keys.removeListener("absent");
    keys.queue(back(KeyPhase::Down));
    keys.queue(back(KeyPhase::Up));
    EXPECT_EQ(keys.pendingCount(), 2u);
    keys.dispatch();
    // Two events, each stopped by "second", give four entries. "third" never runs, and "again" is
    // missing because the duplicate name neither replaced nor joined the first registration.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "first", "second"}));
    EXPECT_EQ(system, 0);
    EXPECT_EQ(keys.pendingCount(), 0u);
}

TEST_F(Keys, OpenAlertTakesBackFirst) {
    int listener = 0;
    keys.addListener("onKeyEvent", [&](const KeyEvent&) { return ++listener, false; });
    // The alert answers on the release and closes itself from inside the call.
    keys.setInterceptor([&](const KeyEvent& e) {
        if (e.keyName != "back") return false;
        // Clearing the interceptor while it runs must not let this same release fall through:
        // returning true still ends the delivery, so the listener and the system see nothing of
        // it.
        if (e.phase == KeyPhase::Up) keys.setInterceptor(nullptr);
        return true;
    });
    EXPECT_TRUE(keys.deliver(back(KeyPhase::Down)));
    EXPECT_TRUE(keys.deliver(back(KeyPhase::Up)));
    EXPECT_EQ(listener, 0);
    EXPECT_EQ(system, 0);
    // Closed: the next press goes to the game again.
    EXPECT_FALSE(keys.deliver(back(KeyPhase::Up)));
    EXPECT_EQ(listener, 1);
    EXPECT_EQ(system, 1);
}

TEST_F(Keys, ThrowingListenerCountsAsNotHandled) {
    int after = 0;
    keys.addListener("boom", [](const KeyEvent&) -> bool { throw std::runtime_error("boom"); });
    keys.addListener("after", [&](const KeyEvent&) { return ++after, false; });
    // The error count is shared beyond this dispatcher, so the test compares it with its value
    // just before the delivery rather than with zero.
    const auto before = eng::errorListeners().reported();
    EXPECT_FALSE(keys.deliver(back(KeyPhase::Up)));
    EXPECT_EQ(after, 1);
    EXPECT_EQ(system, 1);
    EXPECT_EQ(eng::errorListeners().reported(), before + 1);
}

TEST_F(Keys, ChangesDuringDispatchApplyFromTheNextEvent) {
    auto visit = std::make_unique<eng::Scope>();
    std::vector<std::string> order;
    keys.addListener("leave", [&](const KeyEvent&) {
        order.push_back("leave");
        // "bound" is registered after "leave" and would be next in this same delivery. Returning
        // false below keeps the delivery going, so its absence comes from the closed scope and not
        // from a handled event.
        visit->close();
        keys.addListener("late", [&](const KeyEvent&) { return order.push_back("late"), false; });
        keys.removeListener("leave");
        return false;
    });
    keys.addListener(
        "bound", [&](const KeyEvent&) { return order.push_back("bound"), false; }, visit->token());
    keys.deliver(back(KeyPhase::Down));
    keys.deliver(back(KeyPhase::Down));
    // The closed scope drops "bound" at once; "late" starts with the next event.
    EXPECT_EQ(order, (std::vector<std::string>{"leave", "late"}));
}

TEST_F(Keys, KeyOfAClosedScopeIsFreeForANewRegistration) {
    // The back-key listener of a scene's earlier visit must not keep its key from the next visit.
    std::vector<std::string> order;
    auto firstVisit = std::make_unique<eng::Scope>();
    keys.addListener(
        "onKeyEvent", [&](const KeyEvent&) { return order.push_back("first"), true; }, firstVisit->token());
    firstVisit->close();
    // If the key stayed occupied, the second visit's registration would be ignored as a duplicate,
    // just as "third" is below, and the back key would go dead.
    EXPECT_FALSE(keys.hasListener("onKeyEvent"));
    eng::Scope secondVisit;
    keys.addListener(
        "onKeyEvent", [&](const KeyEvent&) { return order.push_back("second"), true; }, secondVisit.token());
    keys.addListener("onKeyEvent", [&](const KeyEvent&) { return order.push_back("third"), true; });  // taken
    EXPECT_TRUE(keys.deliver(back(KeyPhase::Up)));
    EXPECT_EQ(order, (std::vector<std::string>{"second"}));
    EXPECT_EQ(system, 0);
}

TEST(KeysDefault, UnhandledBackReleaseIsCountedWithoutAHook) {
    eng::KeyDispatcher keys;
    keys.deliver(back(KeyPhase::Up));
    keys.deliver(back(KeyPhase::Down));
    EXPECT_EQ(keys.unhandledBackCount(), 1u);
}

}  // namespace
