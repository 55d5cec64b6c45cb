/*
 * Keeps a queue of alerts with one on screen at a time, shown or simulated by a presenter. show()
 * stores a lasting record in history_ and a pending entry in queue_, and openNext() presents the
 * front entry. A touch on the panel, the back key or a script falling due leads to answer(), which
 * only stores the number in answered_. inputPhase() later takes the alert down, opens the next and
 * runs the callback, so an alert is not torn down inside the touch or key handler that answered
 * it.
 */
#include "engine/platform/alerts.hpp"

#include <algorithm>

#include "engine/core/clock.hpp"
#include "engine/core/errors.hpp"
#include "engine/core/log.hpp"
#include "engine/input/key_dispatcher.hpp"
#include "engine/render/text_renderer.hpp"

namespace eng {

// [SECTION] The queue

Alerts::Alerts(const Clock& clock, KeyDispatcher& keys, std::unique_ptr<AlertPresenter> presenter)
    : clock_(clock), keys_(keys), presenter_(std::move(presenter)) {
    keys_.setInterceptor([this](const KeyEvent& e) { return interceptKey(e); });
}

// The interceptor captures this, so it is cleared before the members go. Callbacks of alerts still
// open or waiting are dropped unrun.
Alerts::~Alerts() {
    keys_.setInterceptor(nullptr);
    if (isOpen()) presenter_->dismiss();
}

int Alerts::show(std::string title, std::string message, std::vector<std::string> buttons, AnswerFn onAnswer,
                 ScopeToken scope, std::source_location where) {
    if (buttons.size() > 3) {
        log("alerts: '", title, "' has ", buttons.size(), " buttons; only the first 3 are shown");
        buttons.resize(3);
    }
    if (buttons.empty()) {
        log("alerts: '", title, "' has no buttons; showing OK");
        buttons.emplace_back("OK");
    }
    AlertRecord rec;
    // Records are not removed, so the size gives serials 1, 2, 3 and so on, and record index 0
    // belongs to serial 1.
    rec.serial = static_cast<int>(history_.size()) + 1;
    rec.title = std::move(title);
    rec.message = std::move(message);
    rec.buttons = std::move(buttons);
    rec.requestedMs = clock_.now();
    history_.push_back(std::move(rec));
    // The entry holds an index because a later push_back may reallocate history_ and move the
    // records.
    queue_.push_back({history_.size() - 1, std::move(onAnswer), std::move(scope), where});
    if (!isOpen()) openNext();
    return history_.back().serial;
}

const AlertRecord* Alerts::current() const { return isOpen() ? &history_[queue_.front().record] : nullptr; }

// With three entries queued and the first on screen this gives 2.
std::size_t Alerts::waiting() const { return queue_.empty() ? 0 : queue_.size() - (isOpen() ? 1 : 0); }

void Alerts::openNext() {
    open_ = -1;
    if (queue_.empty()) return;
    AlertRecord& rec = history_[queue_.front().record];
    rec.openedMs = clock_.now();
    // Set before present(), so a presenter that answers from inside that call passes the isOpen()
    // and serial checks. The answer still waits for inputPhase().
    open_ = rec.serial;
    const int serial = rec.serial;
    // The sink checks the serial, so a presenter reporting late cannot answer the next alert.
    presenter_->present(rec, [this, serial](int button) {
        if (open_ == serial) answer(button);
    });
}

// The first answer stands until it is delivered. For an alert with two buttons 0, 1 and 2 are
// kept, while -1 and 3 become 0.
void Alerts::answer(int button) {
    if (!isOpen() || answered_) return;
    const AlertRecord& rec = history_[queue_.front().record];
    if (button < 0 || button > static_cast<int>(rec.buttons.size())) {
        log("alerts: answer ", button, " to '", rec.title, "' is no button of it; taken as no button");
        button = 0;
    }
    answered_ = button;
}

bool Alerts::interceptKey(const KeyEvent& e) {
    if (!isOpen() || e.keyName != "back") return false;
    // The release answers, as the system's own dialogs do; the press is swallowed too so the
    // game never sees half of the key.
    if (e.phase == KeyPhase::Up) answer(0);
    return true;
}

void Alerts::inputPhase() {
    if (!isOpen()) return;
    // The presenter is polled only when no touch or key has answered already, so a stored answer
    // wins over a script due in the same frame.
    if (!answered_)
        if (const auto due = presenter_->poll(clock_.now())) answer(*due);
    if (!answered_) return;

    const int button = *answered_;
    // Cleared before openNext(), or an answer given while the next alert is being presented would
    // be lost.
    answered_.reset();
    // Moved out into a local, since openNext() works on the new front and the callback may call
    // show(), which can reallocate queue_.
    Pending done = std::move(queue_.front());
    queue_.erase(queue_.begin());
    AlertRecord& rec = history_[done.record];
    rec.answer = button;
    rec.answeredMs = clock_.now();
    // Must come before openNext(): a presenter holds one alert, so dismissing afterwards would
    // take down the new one.
    presenter_->dismiss();
    // The next alert opens before the answer runs, so an alert shown from onAnswer queues behind
    // the ones already waiting.
    openNext();
    // The scope is tested at delivery, not when the answer was given, so a scope closed in between
    // also drops the callback.
    if (done.onAnswer && done.scope.isOpen())
        guarded("alert answer", done.where, [&] { done.onAnswer(button); });
}

// [SECTION] Scripted presenter

void ScriptedAlertPresenter::script(int button, double delayMs) {
    // A negative delay counts as 0. The call time is kept because a script may be written before
    // or after its alert opens.
    scripts_.push_back({button, delayMs > 0.0 ? delayMs : 0.0, clock_.now()});
    if (showing_ && !dueButton_) take();
}

void ScriptedAlertPresenter::take() {
    if (scripts_.empty()) return;
    const Script s = scripts_.front();
    scripts_.erase(scripts_.begin());
    dueButton_ = s.button;
    // For an alert opened at 1000 with a delay of 200, a script written at 400 is due at 1200 and
    // one written at 1500 is due at 1700.
    dueMs_ = std::max(openedMs_, s.scriptedMs) + s.delayMs;
}

// The sink is left unused, because scripted answers travel through poll(). openedMs_ has to be set
// before take(), which computes the due time from it.
void ScriptedAlertPresenter::present(const AlertRecord& alert, AnswerSink) {
    showing_ = true;
    openedMs_ = alert.openedMs;
    dueButton_.reset();
    take();
}

void ScriptedAlertPresenter::dismiss() {
    showing_ = false;
    dueButton_.reset();
}

std::optional<int> ScriptedAlertPresenter::poll(double nowMs) {
    // The small tolerance keeps a rounding error in the frame time from putting the answer off by
    // a frame.
    if (!showing_ || !dueButton_ || nowMs < dueMs_ - kTimeEpsilonMs) return std::nullopt;
    const int b = *dueButton_;
    // Handed out once; a further poll() gives nothing until take() sets another.
    dueButton_.reset();
    return b;
}

// [SECTION] Panel presenter

namespace {

// Panel measures in content units; all positions in present() are derived from them and the
// measured text heights.
constexpr double kPanelW = 300.0;
constexpr double kPad = 16.0;
constexpr double kGap = 6.0;
constexpr double kButtonH = 40.0;
constexpr double kTitleSize = 17.0;
constexpr double kMessageSize = 14.0;
constexpr double kButtonSize = 15.0;
const Color kPanelColour{0.97, 0.97, 0.97, 1.0};
const Color kPressedColour{0.86, 0.86, 0.88, 1.0};
const Color kRuleColour{0.78, 0.78, 0.80, 1.0};

}  // namespace

PanelAlertPresenter::PanelAlertPresenter(GroupRef layer, TextService& text, std::function<Letterbox()> area)
    : layer_(std::move(layer)), text_(text), area_(std::move(area)) {}

PanelAlertPresenter::~PanelAlertPresenter() { dismiss(); }

void PanelAlertPresenter::present(const AlertRecord& alert, AnswerSink answer) {
    dismiss();
    root_ = make<Group>();
    root_->name = "alert";
    layer_->insert(root_);
    const double cx = kContentW / 2, cy = kContentH / 2;

    // The dimming reaches into the letterbox margins and takes every touch the panel does not.
    const Letterbox box = area_ ? area_() : Letterbox{};
    // With soX at -20 the width is kContentW + 42, which reaches 21 units past each side: the
    // margin and one spare unit.
    auto dim = make<Rect>(kContentW - 2 * box.soX + 2, kContentH - 2 * box.soY + 2);
    dim->setPosition(cx, cy);
    dim->setFillColor(0, 0, 0, 0.45);
    root_->insert(dim);
    // A touch that began on a button may end out here. Clearing pressed_ and the colours then
    // leaves the alert open and unanswered.
    dim->addTouchListener("alert", [this](TouchEvent& e) {
        if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled) {
            pressed_ = 0;
            for (const auto& b : buttons_) b->setFillColor(kPanelColour);
        }
        return true;
    });

    // The height is provisional until the texts have been measured, but the panel goes in now to
    // lie beneath them.
    auto panel = make<Rect>(kPanelW, 10);
    panel->setFillColor(kPanelColour);
    root_->insert(panel);

    const double textW = kPanelW - 2 * kPad;
    TextRef title, message;
    if (!alert.title.empty()) {
        title =
            text_.newText(root_, alert.title, cx, 0, kSystemFontName, kTitleSize, textW, TextAlign::Center);
        title->setFillColor(0.08, 0.08, 0.1);
    }
    if (!alert.message.empty()) {
        message = text_.newText(root_, alert.message, cx, 0, kSystemFontName, kMessageSize, textW,
                                TextAlign::Center);
        message->setFillColor(0.25, 0.25, 0.28);
    }
    // An empty title or message has no text object and adds neither height nor gap.
    const double titleH = title ? title->height() : 0.0;
    const double messageH = message ? message->height() : 0.0;

    // Buttons side by side when every label fits its share of the row, else one per row.
    const int n = static_cast<int>(alert.buttons.size());
    std::vector<TextRef> labels;
    bool row = true;
    for (const std::string& b : alert.buttons) {
        labels.push_back(text_.newText(nullptr, b, 0, 0, kSystemFontName, kButtonSize));
        // The label needs 8 units either side. Two buttons get 150 each, so labels up to 134 wide
        // fit; with three the limit is 84. One label too wide stacks them all.
        if (labels.back()->width() + 16 > kPanelW / n) row = false;
    }
    const double buttonsH = row ? kButtonH : kButtonH * n;
    // With a title of 20, a message of 34 and one row this is 16 + 20 + 6 + 34 + 16 + 1 + 40 =
    // 133. The 1 is the rule above the buttons.
    const double h = kPad + titleH + (title && message ? kGap : 0.0) + messageH + kPad + 1 + buttonsH;
    panel->setHeight(h);
    panel->setPosition(cx, cy);
    const double top = cy - h / 2;
    double y = top + kPad;
    if (title) {
        // Anchored at the top edge, so y can run down the panel as a cursor.
        title->setAnchor(0.5, 0);
        title->setPosition(cx, y);
        y += titleH + (message ? kGap : 0.0);
    }
    if (message) {
        message->setAnchor(0.5, 0);
        message->setPosition(cx, y);
        y += messageH;
    }
    y += kPad;

    // The buttons leave one unit between them, so this shows as hairlines around each.
    auto rules = make<Rect>(kPanelW, buttonsH + 1);
    rules->setFillColor(kRuleColour);
    rules->setPosition(cx, y + (buttonsH + 1) / 2);
    root_->insert(rules);
    y += 1;

    buttons_.clear();
    pressed_ = 0;
    for (int i = 0; i < n; ++i) {
        const double bw = row ? kPanelW / n : kPanelW;
        // Two buttons are 150 wide, with centres 75 left and 75 right of cx.
        const double bx = row ? cx - kPanelW / 2 + bw * (i + 0.5) : cx;
        const double by = row ? y + kButtonH / 2 : y + kButtonH * (i + 0.5);
        auto button = make<Rect>(bw - 1, kButtonH - 1);
        button->name = "alert button " + std::to_string(i + 1);
        button->setPosition(bx, by);
        button->setFillColor(kPanelColour);
        root_->insert(button);
        const int number = i + 1;
        // The button is captured as a raw pointer, since an owning reference in its own listener
        // would keep it alive.
        button->addTouchListener("alert", [this, number, answer, raw = button.get()](TouchEvent& e) {
            if (e.phase == TouchPhase::Began) {
                pressed_ = number;
                raw->setFillColor(kPressedColour);
            } else if (e.phase == TouchPhase::Ended) {
                // Read before pressed_ is cleared. A touch that began on button 1 and ends on
                // button 2 chooses neither and only restores the colours.
                const bool chosen = pressed_ == number;
                pressed_ = 0;
                for (const auto& b : buttons_) b->setFillColor(kPanelColour);
                if (chosen) answer(number);
            } else if (e.phase == TouchPhase::Cancelled) {
                pressed_ = 0;
                raw->setFillColor(kPanelColour);
            }
            return true;
        });
        buttons_.push_back(button);
        labels[i]->setPosition(bx, by);
        labels[i]->setFillColor(0.0, 0.42, 0.9);
        // Inserted after its button so that the label is drawn over it.
        root_->insert(labels[i]);
    }
}

// Can be called with no panel up, as present() and the destructor do.
void PanelAlertPresenter::dismiss() {
    if (root_) root_->removeSelf();
    root_.reset();
    buttons_.clear();
    pressed_ = 0;
}

std::optional<Point> PanelAlertPresenter::buttonCentre(int n) const {
    if (!root_ || n < 1 || n > static_cast<int>(buttons_.size())) return std::nullopt;
    return buttons_[n - 1]->localToContent(0, 0);
}

}  // namespace eng
