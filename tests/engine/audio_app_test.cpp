// The app's sound device opening late: music loads and plays before the device is there, the
// device opens only after the first frame is on screen, and plays held until then reach it.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app/engine.hpp"
#include "engine/app/sdl_app.hpp"
#include "engine/audio/app_audio_backend.hpp"
#include "engine/audio/channel_mixer.hpp"
#include "engine/audio/sdl_mixer_backend.hpp"
#include "engine/core/clock.hpp"
#include "support/log_capture.hpp"

namespace {

using Device = eng::AppAudioBackend::Device;
using eng::AudioSystem;
using eng::SoundHandle;

const std::string kResources = GLIMMERBAY_RESOURCE_DIR;

class LateDevice : public ::testing::Test {
  protected:
    LateDevice() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio.setRoot(kResources);
    }
    // Frames of 10 ms until the opening has settled, at most about two seconds.
    void untilSettled() {
        for (int i = 0; i < 200 && (backend.device() == Device::NotAsked || backend.device() == Device::Opening);
             ++i) {
            SDL_Delay(10);
            clock.advance(10);
            audio.advance(clock.now());
        }
    }

    support::LogCapture logs;
    eng::AppAudioBackend backend;
    eng::Clock clock;
    AudioSystem audio{clock, backend};
};

TEST_F(LateDevice, MusicLoadsAndPlaysBeforeTheDeviceAndReachesItWhenItOpens) {
    // The start-up's two tracks: both stream, so neither needs the device.
    const SoundHandle menu = audio.load("sounds/MenuMusic.mp3");
    const SoundHandle ingame = audio.load("sounds/Ingame.mp3");
    ASSERT_FALSE(menu.empty());
    ASSERT_FALSE(ingame.empty());
    EXPECT_DOUBLE_EQ(audio.lengthMs(menu), 64000.0);
    EXPECT_DOUBLE_EQ(audio.lengthMs(ingame), 60000.0);
    EXPECT_EQ(backend.device(), Device::NotAsked);

    std::vector<bool> menuDone, ingameDone, heldThenStopped;
    ASSERT_EQ(audio.play(menu, 1, -1, AudioSystem::kNoCut, 0, [&](bool c) { menuDone.push_back(c); }).channel, 1);
    audio.setVolume(1, 0.25);
    ASSERT_FALSE(audio.play(ingame, 2, -1, AudioSystem::kNoCut, 0, [&](bool c) { ingameDone.push_back(c); }).empty());
    ASSERT_FALSE(audio.play(menu, 3, 0, AudioSystem::kNoCut, 0, [&](bool c) { heldThenStopped.push_back(c); }).empty());
    audio.suspend();
    audio.resume();
    EXPECT_TRUE(audio.stop(3));
    // Frames go by and nothing ends while held.
    for (int i = 0; i < 5; ++i) {
        clock.advance(16);
        audio.advance(clock.now());
    }
    EXPECT_TRUE(audio.isPlaying(1));
    EXPECT_TRUE(audio.isPlaying(2));
    EXPECT_EQ(backend.device(), Device::NotAsked);

    backend.startOpening();
    untilSettled();
    ASSERT_EQ(backend.device(), Device::Open) << logs.joined();
    eng::SdlMixerBackend* mixer = backend.mixer();
    ASSERT_NE(mixer, nullptr);
    // The held plays are on the device now, streaming, with the gain they were given.
    EXPECT_TRUE(mixer->streaming(1));
    EXPECT_TRUE(mixer->streaming(2));
    EXPECT_TRUE(Mix_Playing(1));
    EXPECT_EQ(Mix_Volume(1, -1), 32);
    EXPECT_FALSE(Mix_Playing(3));
    EXPECT_TRUE(menuDone.empty());
    EXPECT_EQ(heldThenStopped, std::vector<bool>{false});

    EXPECT_EQ(audio.stopAll(), 2);
    audio.advance(clock.now());
    EXPECT_EQ(menuDone, std::vector<bool>{false});
    EXPECT_EQ(ingameDone, std::vector<bool>{false});
    EXPECT_FALSE(Mix_Playing(1));
}

TEST_F(LateDevice, ASoundDecodedWholeWaitsForTheDevice) {
    // A short WAV needs the device's format: loading it opens the device there and then.
    const SoundHandle click = audio.load("sounds/clicksound.wav");
    ASSERT_FALSE(click.empty()) << logs.joined();
    EXPECT_EQ(backend.device(), Device::Open);
    std::vector<bool> done;
    ASSERT_FALSE(audio.play(click, 4, 0, AudioSystem::kNoCut, 0, [&](bool c) { done.push_back(c); }).empty());
    for (int i = 0; i < 200 && done.empty(); ++i) {
        SDL_Delay(10);
        clock.advance(10);
        audio.advance(clock.now());
    }
    EXPECT_EQ(done, std::vector<bool>{true});
}

TEST(LateDeviceSilent, WithoutADeviceHeldPlaysRunOnTheEngineClock) {
    // A driver that does not exist stands for a machine without a sound card.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    support::LogCapture logs;
    eng::Clock clock;
    {
        eng::AppAudioBackend backend;
        AudioSystem audio(clock, backend);
        audio.setRoot(kResources);
        const SoundHandle music = audio.load("sounds/Ingame.mp3");
        ASSERT_FALSE(music.empty());
        std::vector<bool> done;
        ASSERT_FALSE(audio.play(music, 2, 0, AudioSystem::kNoCut, 0, [&](bool c) { done.push_back(c); }).empty());
        backend.startOpening();
        for (int i = 0; i < 200 && backend.device() == Device::Opening; ++i) {
            SDL_Delay(10);
            clock.advance(10);
            audio.advance(clock.now());
        }
        ASSERT_EQ(backend.device(), Device::Silent);
        EXPECT_EQ(backend.mixer(), nullptr);
        EXPECT_EQ(logs.count("running silent"), 1) << logs.joined();
        // The play starts where the silent mixer took over and lasts its minute.
        const double tookOver = clock.now();
        while (done.empty() && clock.now() < tookOver + 61000) {
            clock.advance(100);
            audio.advance(clock.now());
        }
        EXPECT_EQ(done, std::vector<bool>{true});
        EXPECT_NEAR(clock.now() - tookOver, 60000, 100);
        // Later loads decode for the silent mixer without asking for a device again.
        EXPECT_FALSE(audio.load("sounds/clicksound.wav").empty());
        EXPECT_EQ(logs.count("running silent"), 1);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// The real app loop in SDL's offscreen window: what start-up does runs before the device is
// asked for, the first frame comes next, and the device opens behind it.
TEST(LateDeviceApp, TheFirstFrameComesBeforeTheDeviceOpens) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    eng::AppOptions app;
    app.resourceRoot = kResources;
    app.documentsDir = testing::TempDir();
    app.maxFrames = 60;
    std::vector<std::string> seen;
    bool heard = false;
    // Another test in this process may have started SDL's audio for the virtual mixer already.
    const bool audioBefore = SDL_WasInit(SDL_INIT_AUDIO) != 0;
    const int rc = eng::runSdlApp(app, [&](eng::Engine& engine) {
        auto* backend = dynamic_cast<eng::AppAudioBackend*>(&engine.audioBackend());
        ASSERT_NE(backend, nullptr);
        const SoundHandle music = engine.audio().load("sounds/MenuMusic.mp3");
        engine.audio().play(music, 1, -1);
        seen.push_back(backend->device() == Device::NotAsked ? "boot: not asked" : "boot: asked");
        if (!audioBefore && SDL_WasInit(SDL_INIT_AUDIO) != 0) seen.push_back("boot: audio started");
        // The first step comes after the first frame.
        engine.timers().after(0, [&seen, backend](eng::TimerHandle, int) {
            seen.push_back(backend->device() == Device::NotAsked ? "step: not asked" : "step: asked");
        });
        engine.timers().onFrame([&heard, backend](const eng::FrameEvent&) {
            if (!heard && backend->mixer() && backend->mixer()->streaming(1) && Mix_Playing(1)) heard = true;
        });
    });
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"boot: not asked", "step: asked"}));
    EXPECT_TRUE(heard);
}

}  // namespace
