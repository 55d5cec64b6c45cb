#pragma once
// The app's sound: SDL_mixer once the device is open, the virtual mixer (keeping no history)
// when there is none. Probing for a device takes about 100 ms on a machine without a sound card,
// so it waits until the app asks (after its first frame is on screen) and then runs on a worker
// thread while the game goes on.
//
// Until the outcome is known: long MP3 music loads at once (it streams and needs no device);
// loading anything else waits for the device, opening it then if nobody asked yet. Plays started
// meanwhile are held, with their gain and pause, and start on whichever mixer takes over, from
// their beginning; a held play does not end, since nothing has sounded yet.
//
// Game thread only, apart from the opening, which touches nothing but the SdlMixerBackend.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_backend.hpp"

namespace eng {

class SdlMixerBackend;
class VirtualBackend;

class AppAudioBackend : public AudioBackend {
  public:
    enum class Device : std::uint8_t {
        NotAsked,  // startOpening() not called yet, nothing needed the device
        Opening,   // the worker thread is probing
        Open,      // SDL_mixer plays
        Silent,    // no device: the virtual mixer keeps time
    };

    AppAudioBackend();
    // Waits for an opening still under way. The AudioSystem using it must be gone first.
    ~AppAudioBackend() override;
    AppAudioBackend(const AppAudioBackend&) = delete;
    AppAudioBackend& operator=(const AppAudioBackend&) = delete;

    // Starts opening the device on a worker thread; later calls do nothing.
    void startOpening();
    // As of the last call on the game thread (an opening that finished since shows at the next
    // poll).
    Device device() const { return device_; }
    // The device once open, else null (for tests).
    SdlMixerBackend* mixer() const;

    DecodedSound decode(const std::string& file) override;
    bool start(const PlayStart& p) override;
    void halt(int channel, PlayEnd reason, double nowMs) override;
    void setGain(int channel, double gain, double nowMs) override;
    void pause(int channel, double nowMs) override;
    void resume(int channel, double nowMs) override;
    void poll(double nowMs, std::vector<PlayFinish>& out) override;

  private:
    struct Held {
        bool live = false;
        bool paused = false;
        PlayStart start;
    };
    static bool valid(int channel) { return channel >= 1 && channel <= kAudioChannels; }
    bool settled() const { return device_ == Device::Open || device_ == Device::Silent; }
    // Waits for the opening (starting it here if need be) and hands the held plays over.
    void settle(double nowMs);
    void handOver(double nowMs);
    AudioBackend& target();

    Device device_ = Device::NotAsked;
    std::unique_ptr<SdlMixerBackend> mixer_;
    std::unique_ptr<VirtualBackend> silent_;
    std::thread opening_;
    std::atomic<bool> openingDone_{false};
    bool opened_ = false;  // written by the worker before openingDone_
    double lastNowMs_ = 0.0;
    Held held_[kMixerChannels];
    // Held plays the taking-over mixer refused: reported as ended at the next poll.
    std::vector<PlayFinish> refused_;
};

}  // namespace eng
