#pragma once
// The platform services the game reaches through one object: device information, the documents
// folder, links, alerts, system UI, the clear colour and the error listeners.
//
// Two kinds, chosen at construction, so the game cannot tell them apart:
//   - desktop: the language from the preferred locales (or the option), links through the
//     desktop opener, alerts as the in-engine panel, fullscreen on request;
//   - headless: the language and model the harness sets, links recorded with their time,
//     alerts answered by script and recorded.
//
// Frame work: inputPhase() delivers alert answers and must run in the engine's input phase,
// after touches and keys. An engine that does not call it (nor TextService::refresh) itself lets
// the platform drive both from a frame listener instead (PlatformOptions::driveInputPhase): the
// answers then arrive one phase later in the same frame, and changed texts are measured there.
//
// Game thread only. The platform must be destroyed before the engine it was made on.
#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include "engine/core/errors.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/platform/alerts.hpp"
#include "engine/platform/device.hpp"
#include "engine/platform/links.hpp"

struct SDL_Window;

namespace eng {

class Engine;
class TextService;

struct PlatformOptions {
    // Headless: recorded links, scripted alerts, no locale look-up.
    bool headless = true;
    // Overrides; empty means: the preferred locale's language (desktop) or "en" (headless), the
    // language again for the interface, $GLIMMERBAY_MODEL (desktop) for the model.
    std::string language;
    std::string interfaceLanguage;
    std::string model;
    // Empty: the engine's documents folder.
    std::string documentsDir;
    // The desktop window, for fullscreen; may be null.
    SDL_Window* window = nullptr;
    // True while the engine does not call inputPhase() from its own input phase.
    bool driveInputPhase = true;
};

class Platform {
  public:
    Platform(Engine& engine, TextService& text, PlatformOptions options = {});
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    bool headless() const { return options_.headless; }

    // Device.
    const DeviceInfo& device() const { return device_; }
    const std::string& language() const { return device_.language; }
    const std::string& interfaceLanguage() const { return device_.interfaceLanguage; }
    const std::string& model() const { return device_.model; }
    // Setting the language also sets the interface language unless that was set on its own.
    void setLanguage(const std::string& locale);
    void setInterfaceLanguage(const std::string& locale);
    void setModel(std::string model) { device_.model = std::move(model); }

    // The folder for the game's own files.
    const std::string& documentsDir() const { return documentsDir_; }

    // Links: http, https and mailto only (anything else refused and logged). True when opened.
    bool openUrl(const std::string& url);
    LinkOpener& links() { return *links_; }
    // The headless recorder, or null on desktop.
    RecordingLinkOpener* recordedLinks() { return recorder_; }

    // Alerts: 2-3 buttons, answered with 1..3 or 0 for no button, in a later input phase.
    int showAlert(std::string title, std::string message, std::vector<std::string> buttons,
                  Alerts::AnswerFn onAnswer, ScopeToken scope = {},
                  std::source_location where = std::source_location::current());
    Alerts& alerts() { return *alerts_; }
    // The headless script, or null on desktop.
    ScriptedAlertPresenter* scriptedAlerts() { return scripted_; }
    // The desktop panel, or null headless.
    PanelAlertPresenter* alertPanel() { return panel_; }

    // System UI. Phones hide the status bar and keep navigation hidden; the desktop has neither
    // and only records the wish. Fullscreen applies to the desktop window when there is one.
    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
    void setNavigationHidden(bool hidden) { navigationHidden_ = hidden; }
    bool statusBarHidden() const { return statusBarHidden_; }
    bool navigationHidden() const { return navigationHidden_; }
    void setFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }

    // The colour of the letterbox margins and of everything nothing is drawn over.
    void setClearColor(double r, double g, double b);

    // Error listeners get {message, stack} for every exception that escapes game code.
    int addErrorListener(ErrorListeners::Listener fn) { return errorListeners().add(std::move(fn)); }
    void removeErrorListener(int token) { errorListeners().remove(token); }

    // [Engine, input phase] Alert answers due now.
    void inputPhase();

  private:
    Engine& engine_;
    TextService& text_;
    PlatformOptions options_;
    DeviceInfo device_;
    bool interfaceSet_ = false;
    std::string documentsDir_;
    std::unique_ptr<LinkOpener> links_;
    RecordingLinkOpener* recorder_ = nullptr;
    std::unique_ptr<Alerts> alerts_;
    ScriptedAlertPresenter* scripted_ = nullptr;
    PanelAlertPresenter* panel_ = nullptr;
    bool statusBarHidden_ = false;
    bool navigationHidden_ = false;
    bool fullscreen_ = false;
    FrameListenerHandle driver_;
};

}  // namespace eng
