/*
 * Builds the set of services the game uses and forwards calls to them. The constructor settles
 * language, model and documents folder, then picks the link opener and alert presenter for
 * headless or desktop use. Alert answers move only when inputPhase() runs, either called from
 * outside or from the frame listener installed here.
 */
#include "engine/platform/platform.hpp"

#include <SDL.h>

#include <cstdlib>

#include "engine/app/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/render/text_renderer.hpp"

namespace eng {

Platform::Platform(Engine& engine, TextService& text, PlatformOptions options)
    : engine_(engine), text_(text), options_(std::move(options)) {
    device_.language = !options_.language.empty() ? normaliseLanguage(options_.language)
                       : options_.headless        ? std::string("en")
                                                  : detectLanguage();
    device_.interfaceLanguage = device_.language;
    // Runs after the default above and marks the interface language as set. With "de" and
    // interface "en", a later setLanguage("fr") gives "fr" and still "en".
    if (!options_.interfaceLanguage.empty()) setInterfaceLanguage(options_.interfaceLanguage);
    device_.model = options_.model;
    if (device_.model.empty() && !options_.headless)
        if (const char* env = std::getenv("GLIMMERBAY_MODEL")) device_.model = env;
    documentsDir_ = options_.documentsDir.empty() ? engine_.options().documentsDir : options_.documentsDir;

    if (options_.headless) {
        auto rec = std::make_unique<RecordingLinkOpener>();
        // The raw pointer is taken before ownership moves away; it stays valid as long as links_
        // holds the object. scripted_ and panel_ work the same way through alerts_.
        recorder_ = rec.get();
        links_ = std::move(rec);
        auto script = std::make_unique<ScriptedAlertPresenter>(engine_.clock());
        scripted_ = script.get();
        alerts_ = std::make_unique<Alerts>(engine_.clock(), engine_.keys(), std::move(script));
    } else {
        links_ = std::make_unique<DesktopLinkOpener>();
        auto panel = std::make_unique<PanelAlertPresenter>(engine_.topLevel(), text_,
                                                           [this] { return engine_.letterbox(); });
        panel_ = panel.get();
        alerts_ = std::make_unique<Alerts>(engine_.clock(), engine_.keys(), std::move(panel));
    }
    if (options_.driveInputPhase)
        driver_ = engine_.timers().onFrame([this](const FrameEvent&) {
            // Texts are refreshed before answers are delivered, because an answer may open the
            // next alert.
            text_.refresh();
            inputPhase();
        });
}

Platform::~Platform() {
    // The listener goes first because it calls into alerts_. Destroying the alerts then clears the
    // key interceptor and takes down an open panel, which needs the engine still alive.
    if (options_.driveInputPhase) engine_.timers().removeFrameListener(driver_);
    alerts_.reset();
}

void Platform::setLanguage(const std::string& locale) {
    device_.language = normaliseLanguage(locale);
    if (!interfaceSet_) device_.interfaceLanguage = device_.language;
}

void Platform::setInterfaceLanguage(const std::string& locale) {
    device_.interfaceLanguage = normaliseLanguage(locale);
    interfaceSet_ = true;
}

bool Platform::openUrl(const std::string& url) { return links_->openUrl(url, engine_.clock().now()); }

int Platform::showAlert(std::string title, std::string message, std::vector<std::string> buttons,
                        Alerts::AnswerFn onAnswer, ScopeToken scope, std::source_location where) {
    return alerts_->show(std::move(title), std::move(message), std::move(buttons), std::move(onAnswer),
                         std::move(scope), where);
}

void Platform::setFullscreen(bool on) {
    // The wish is recorded even without a window or when SDL refuses, so fullscreen() reports what
    // was asked for.
    fullscreen_ = on;
    if (!options_.window) return;
    if (SDL_SetWindowFullscreen(options_.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        log("platform: fullscreen ", on ? "on" : "off", " refused: ", SDL_GetError());
}

void Platform::setClearColor(double r, double g, double b) { engine_.renderer().setClearColor(r, g, b); }

void Platform::inputPhase() { alerts_->inputPhase(); }

}  // namespace eng
