#pragma once
// Alerts: a title, a message and 1-3 buttons, answered without blocking the frame.
//
// showAlert queues an alert; the first in the queue is on screen and the others wait their turn.
// The answer is the button's number (1..3, counted from 1 in the order given) or 0 for "no
// button" (the back key, a dismissal). Answers arrive as input events: whatever the presenter
// reports is delivered in the next inputPhase(), at most one answer per frame, and then the next
// alert opens. Timers, tweens and everything else go on while an alert is open.
//
// Presenters:
//   - PanelAlertPresenter (desktop): an in-engine panel on the engine's top level. It dims the
//     screen, swallows every touch, shows title, message and buttons in order in the system
//     fallback fonts; a button answers when a touch that began on it ends on it.
//   - ScriptedAlertPresenter (headless): answers come from a script (button or dismissal after a
//     delay); an alert with no script stays open. Every alert is recorded either way.
//
// While an alert is open, "back" is taken by the alerts (installed as the key dispatcher's
// interceptor): its release answers 0, and neither phase reaches the game's key listeners.
//
// Re-entry: onAnswer may show another alert (it queues behind any waiting ones). An answer
// whose scope has closed is dropped unrun; its alert still closes. A throwing onAnswer is
// reported to the error listeners and the next alert still opens. Game thread only.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "engine/core/scope.hpp"
#include "engine/display/display_object.hpp"
#include "engine/display/letterbox.hpp"

namespace eng {

class Clock;
class KeyDispatcher;
class TextService;

struct AlertRecord {
    int serial = 0;  // 1-based, in the order shown
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    double requestedMs = 0.0;  // when showAlert was called
    double openedMs = -1.0;    // when it came on screen; -1 while waiting
    int answer = -1;           // 0..3 once answered; -1 while waiting or open
    double answeredMs = -1.0;
};

// The seam between the alert queue and what the user sees.
class AlertPresenter {
  public:
    using AnswerSink = std::function<void(int button)>;
    virtual ~AlertPresenter() = default;
    // The alert is on screen now; report the user's choice through answer (at most once counts).
    virtual void present(const AlertRecord& alert, AnswerSink answer) = 0;
    // The alert was answered: take it off the screen.
    virtual void dismiss() = 0;
    // [Input phase] An answer due by nowMs for the alert on screen (scripted presenters).
    virtual std::optional<int> poll(double /*nowMs*/) { return std::nullopt; }
};

class Alerts {
  public:
    using AnswerFn = std::function<void(int button)>;

    // Installs itself as keys' interceptor (cleared again on destruction).
    Alerts(const Clock& clock, KeyDispatcher& keys, std::unique_ptr<AlertPresenter> presenter);
    ~Alerts();
    Alerts(const Alerts&) = delete;
    Alerts& operator=(const Alerts&) = delete;

    // Queues an alert and returns its serial. Buttons beyond 3 are dropped and none at all gets
    // "OK" (both logged). onAnswer may be empty. where names the call in error reports.
    int show(std::string title, std::string message, std::vector<std::string> buttons, AnswerFn onAnswer,
             ScopeToken scope = {}, std::source_location where = std::source_location::current());

    // An alert is on screen.
    bool isOpen() const { return open_ >= 0; }
    // The one on screen, or null.
    const AlertRecord* current() const;
    // Alerts queued behind the one on screen.
    std::size_t waiting() const;
    // Every alert shown so far, answered or not, in order.
    const std::vector<AlertRecord>& history() const { return history_; }

    // [Presenter] The user chose button (1..n) or no button (0); delivered in the next input
    // phase. Out-of-range numbers count as 0; a second answer to the same alert is ignored.
    void answer(int button);

    // [Engine, input phase] Delivers the answer due now, if any, then opens the next alert.
    void inputPhase();

    AlertPresenter& presenter() { return *presenter_; }

  private:
    struct Pending {
        std::size_t record = 0;  // index into history_
        AnswerFn onAnswer;
        ScopeToken scope;
        std::source_location where;
    };
    bool interceptKey(const KeyEvent& e);
    void openNext();

    const Clock& clock_;
    KeyDispatcher& keys_;
    std::unique_ptr<AlertPresenter> presenter_;
    std::vector<AlertRecord> history_;
    std::vector<Pending> queue_;  // queue_[0] is on screen when open_ >= 0
    int open_ = -1;               // serial of the alert on screen, or -1
    std::optional<int> answered_;
};

// Headless: answers come from a script the test writes.
class ScriptedAlertPresenter : public AlertPresenter {
  public:
    explicit ScriptedAlertPresenter(const Clock& clock) : clock_(clock) {}

    // The next alert without a script (the one open now, if it has none) is answered with button
    // (0 = dismissed) delayMs after it opened or after this call, whichever is later.
    void script(int button, double delayMs = 0.0);
    // Scripts not yet taken by an alert.
    std::size_t scriptsLeft() const { return scripts_.size(); }

    void present(const AlertRecord& alert, AnswerSink answer) override;
    void dismiss() override;
    std::optional<int> poll(double nowMs) override;

  private:
    struct Script {
        int button = 0;
        double delayMs = 0.0;
        double scriptedMs = 0.0;
    };
    void take();

    const Clock& clock_;
    std::vector<Script> scripts_;
    bool showing_ = false;
    double openedMs_ = 0.0;
    std::optional<int> dueButton_;
    double dueMs_ = 0.0;
};

// Desktop: the panel drawn by the engine itself, on a layer above everything the game draws.
class PanelAlertPresenter : public AlertPresenter {
  public:
    // layer: the engine's top level; area gives the letterbox, so the dimming covers the margins.
    PanelAlertPresenter(GroupRef layer, TextService& text, std::function<Letterbox()> area);
    ~PanelAlertPresenter() override;

    void present(const AlertRecord& alert, AnswerSink answer) override;
    void dismiss() override;

    // The panel's group while an alert is shown (for tests), else null.
    const GroupRef& panel() const { return root_; }
    // Content-space centre of button n (1-based) on the panel shown, for tests and tools.
    std::optional<Point> buttonCentre(int n) const;

  private:
    GroupRef layer_;
    TextService& text_;
    std::function<Letterbox()> area_;
    GroupRef root_;
    std::vector<RectRef> buttons_;
    int pressed_ = 0;
};

}  // namespace eng
