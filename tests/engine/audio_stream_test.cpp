// Streamed music: the decoder over a real MP3 of the game's (loops, the end, bad data), and
// streamed plays on SDL_mixer's dummy device (end reports, cuts, stops, pause, replacing).
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/channel_mixer.hpp"
#include "engine/audio/mp3_stream.hpp"
#include "engine/audio/sdl_mixer_backend.hpp"
#include "engine/core/clock.hpp"
#include "support/log_capture.hpp"

namespace {

using eng::AudioSystem;
using eng::PlayHandle;
using eng::SoundHandle;

// One second of mono MPEG audio (44,100 frames), and three and a half seconds.
const std::string kOneSecond = std::string(GLIMMERBAY_RESOURCE_DIR) + "/sounds/Stars2.mp3";
const std::string kLogo = std::string(GLIMMERBAY_RESOURCE_DIR) + "/sounds/Audiologo.mp3";

std::string writeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file.string();
}

// Decodes the whole play in pieces of `piece` bytes; the bytes it gave before it ended, at most
// `limit`.
std::size_t drain(eng::Mp3Stream& s, std::size_t piece, std::size_t limit) {
    std::vector<std::uint8_t> buf(piece);
    std::size_t total = 0;
    while (total < limit) {
        const std::size_t got = s.read(buf.data(), buf.size());
        total += got;
        if (got < buf.size()) break;
    }
    return total;
}

// [SECTION] The decoder

TEST(Mp3Stream, AScanGivesTheExactLengthAndEveryLoopDecodesInFull) {
    std::string error;
    auto sound = eng::StreamedSound::open(kOneSecond, error);
    ASSERT_NE(sound, nullptr) << error;
    EXPECT_EQ(sound->rate(), 44100);
    EXPECT_EQ(sound->channels(), 1);
    EXPECT_EQ(sound->frames(), 44100);
    EXPECT_DOUBLE_EQ(sound->lengthMs(), 1000.0);

    // 16-bit stereo: 4 bytes a frame. Odd piece sizes cross the frame and pass boundaries.
    struct Case {
        int loops;
        int channels;
        std::size_t piece;
        std::size_t bytes;
    };
    const Case cases[] = {
        {0, 2, 4096, 44100u * 4},
        {2, 2, 1000, 3u * 44100 * 4},
        {1, 1, 777, 2u * 44100 * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "loops " << c.loops << ", channels " << c.channels);
        eng::Mp3Stream s;
        ASSERT_TRUE(s.open(*sound, 44100, c.channels, c.loops, error)) << error;
        EXPECT_EQ(drain(s, c.piece, 100u << 20), c.bytes);
        EXPECT_TRUE(s.ended());
        std::uint8_t more[64];
        EXPECT_EQ(s.read(more, sizeof more), 0u);
    }
    // Forever: ten passes' worth and still going.
    eng::Mp3Stream forever;
    ASSERT_TRUE(forever.open(*sound, 44100, 2, -1, error));
    EXPECT_GE(drain(forever, 4096, 10u * 44100 * 4), 10u * 44100 * 4);
    EXPECT_FALSE(forever.ended());
}

TEST(Mp3Stream, OnlyLongMpegFilesStreamAndBadOnesSayWhy) {
    const auto dir = std::filesystem::temp_directory_path() / ("glimmerbay_stream_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // An ID3 tag and nothing behind it; a WAV header under an .mp3 name.
    std::vector<std::uint8_t> tagOnly = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0};
    tagOnly.resize(4096, 0);
    const std::string broken = writeFile(dir / "broken.mp3", tagOnly);
    const std::string wav = writeFile(dir / "wav.mp3", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});

    auto longOne = eng::streamIfLong(kLogo, 0);
    ASSERT_TRUE(longOne.has_value());
    EXPECT_TRUE(longOne->ok);
    EXPECT_DOUBLE_EQ(longOne->lengthMs, 3500.0);
    EXPECT_NE(dynamic_cast<eng::StreamedSound*>(longOne->buffer.get()), nullptr);
    // Under the size limit, another format, or missing: decoded whole, which names the fault.
    EXPECT_FALSE(eng::streamIfLong(kLogo).has_value());
    EXPECT_FALSE(eng::streamIfLong(wav, 0).has_value());
    EXPECT_FALSE(eng::streamIfLong((dir / "missing.mp3").string(), 0).has_value());
    auto bad = eng::streamIfLong(broken, 0);
    ASSERT_TRUE(bad.has_value());
    EXPECT_FALSE(bad->ok);
    EXPECT_FALSE(bad->error.empty());
    std::filesystem::remove_all(dir);
}

// [SECTION] Streamed plays on the device

// Real device, real time: waits with a bounded number of short sleeps.
class StreamedPlays : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (!device.open()) GTEST_SKIP() << "no dummy audio device: " << device.lastError();
        // Every MP3 streams here, short ones included, so a test need not wait a minute.
        device.setStreamFromBytes(0);
        audio = std::make_unique<AudioSystem>(clock, device);
        sound = audio->load(kOneSecond);
        ASSERT_FALSE(sound.empty()) << logs.joined();
    }
    void TearDown() override {
        audio.reset();
        device.close();
    }
    // Steps the engine clock with the wall clock until done() or about `ms` have passed.
    void runFor(double ms, const std::function<bool()>& done = [] { return false; }) {
        for (double t = 0; t < ms && !done(); t += 10) {
            SDL_Delay(10);
            clock.advance(10);
            audio->advance(clock.now());
        }
    }
    AudioSystem::CompletionFn into(std::vector<bool>& v) {
        return [&v](bool completed) { v.push_back(completed); };
    }

    support::LogCapture logs;
    eng::SdlMixerBackend device;
    eng::Clock clock;
    std::unique_ptr<AudioSystem> audio;
    SoundHandle sound;
};

TEST_F(StreamedPlays, AStreamReportsItsEndOnceAndFreesItsChannel) {
    EXPECT_DOUBLE_EQ(audio->lengthMs(sound), 1000.0);
    std::vector<bool> done;
    const PlayHandle h = audio->play(sound, 5, 1, AudioSystem::kNoCut, 0, into(done));
    ASSERT_EQ(h.channel, 5);
    EXPECT_TRUE(device.streaming(5));
    EXPECT_TRUE(Mix_Playing(5));
    runFor(6000, [&] { return !done.empty(); });
    ASSERT_EQ(done, std::vector<bool>{true});
    // The looping silence under it is gone too, and nothing reports a second time.
    EXPECT_FALSE(device.streaming(5));
    EXPECT_FALSE(Mix_Playing(5));
    EXPECT_FALSE(audio->isPlaying(h));
    runFor(100);
    EXPECT_EQ(done.size(), 1u);
}

TEST_F(StreamedPlays, CutsStopsAndReplacementsEndAStreamWithoutAnEndReport) {
    std::vector<bool> cut, stopped, replaced, chunk;
    // A cut on the engine clock, across the loops of an endless stream.
    ASSERT_FALSE(audio->play(sound, 2, -1, 150, 0, into(cut)).empty());
    const PlayHandle s = audio->play(sound, 3, -1, AudioSystem::kNoCut, 0, into(stopped));
    ASSERT_FALSE(audio->play(sound, 4, 0, AudioSystem::kNoCut, 0, into(replaced)).empty());
    // A chunk replaces the stream on channel 4: a WAV decoded whole.
    const auto wav = std::filesystem::temp_directory_path() / ("glimmerbay_blip_" + std::to_string(getpid()) + ".wav");
    {
        std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F', 0x44, 0x3B, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                       16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0,
                                       2, 0, 16, 0, 'd', 'a', 't', 'a', 0x20, 0x3B, 0, 0};
        b.resize(b.size() + 0x3B20, 0);  // 172 ms of silence
        writeFile(wav, b);
    }
    const SoundHandle blip = audio->load(wav.string());
    std::filesystem::remove(wav);
    ASSERT_FALSE(blip.empty()) << logs.joined();
    ASSERT_FALSE(audio->play(blip, 4, 0, AudioSystem::kNoCut, 0, into(chunk)).empty());
    EXPECT_FALSE(device.streaming(4));
    runFor(60);
    EXPECT_EQ(replaced, std::vector<bool>{false});
    EXPECT_TRUE(audio->stop(s));
    EXPECT_FALSE(device.streaming(3));
    runFor(2000, [&] { return !cut.empty() && !chunk.empty(); });
    EXPECT_EQ(cut, std::vector<bool>{true});
    EXPECT_EQ(stopped, std::vector<bool>{false});
    EXPECT_EQ(chunk, std::vector<bool>{true});
    EXPECT_EQ(replaced, std::vector<bool>{false});
    for (int ch : {2, 3, 4}) EXPECT_FALSE(Mix_Playing(ch)) << ch;
}

TEST_F(StreamedPlays, APausedStreamHoldsItsPlaceAndEndsAfterItResumes) {
    std::vector<bool> done;
    ASSERT_FALSE(audio->play(sound, 7, 0, AudioSystem::kNoCut, 0, into(done)).empty());
    runFor(200);
    audio->suspend();
    // Longer than the whole sound: a stream that kept decoding would end in here.
    runFor(1500);
    EXPECT_TRUE(done.empty());
    EXPECT_TRUE(audio->isPlaying(7));
    audio->resume();
    runFor(6000, [&] { return !done.empty(); });
    EXPECT_EQ(done, std::vector<bool>{true});
}

TEST_F(StreamedPlays, StreamsFollowTheChannelGain) {
    const PlayHandle h = audio->play(sound, 6, -1);
    ASSERT_FALSE(h.empty());
    audio->setVolume(6, 0.5);
    EXPECT_EQ(Mix_Volume(6, -1), 64);
    audio->setVolume(6, 0.0);
    EXPECT_EQ(Mix_Volume(6, -1), 0);
    EXPECT_TRUE(audio->stop(h));
}

}  // namespace
