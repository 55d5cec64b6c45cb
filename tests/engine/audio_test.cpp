// The audio module on the virtual mixer: channels, play lengths, completions, fades, bad files;
// plus one smoke test of the SDL_mixer backend on the dummy driver.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/channel_mixer.hpp"
#include "engine/audio/sdl_mixer_backend.hpp"
#include "engine/audio/virtual_backend.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/errors.hpp"
#include "engine/core/log.hpp"

namespace {

using eng::AudioSystem;
using eng::PlayEnd;
using eng::PlayHandle;
using eng::SoundHandle;

// [SECTION] Fixtures

// A folder of its own per test, removed afterwards.
class TempDir {
  public:
    // The process id keeps test runs in parallel apart, and the counter keeps folders within one
    // process apart: process 4242 gets names ending in 4242_1, then 4242_2.
    TempDir() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("glimmerbay_audio_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        std::filesystem::create_directories(path_);
    }
    // The error_code overload keeps a failed removal from throwing; an exception leaving a
    // destructor would end the whole test run.
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // Builds a path and creates nothing, so a test can also name a file that is meant to be
    // missing.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Appends the low 16 bits, low byte first as RIFF stores numbers; higher bits are dropped. 44100
// is 0xAC44 and goes out as 0x44, 0xAC.
void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(v & 0xff);
    b.push_back((v >> 8) & 0xff);
}
// The low half goes first, so with put16's byte order the four bytes come out little-endian.
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}
// Copies exactly four characters and no terminator, so the tag must have at least four. "fmt "
// needs its trailing space for that reason.
void putTag(std::vector<std::uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}

// Bytes of a 16-bit PCM WAV of silence. 44.1 kHz matches the mixer, so lengths stay exact.
std::vector<std::uint8_t> wavBytes(double ms, int rate = 44100, int channels = 1, bool extraChunk = false) {
    // Rounding instead of truncating keeps a product that lands just under a whole number from
    // losing a sample. 300 ms at 44.1 kHz gives 13230 frames, and two engine frames (33.33 ms)
    // give exactly 1470.
    const std::uint32_t frames = static_cast<std::uint32_t>(std::lround(ms * rate / 1000.0));
    // Bytes in one sample frame: two per 16-bit sample, times the channels. The data size, byte
    // rate and block align fields are all built on it.
    const std::uint32_t block = 2u * static_cast<std::uint32_t>(channels);
    const std::uint32_t dataSize = frames * block;
    std::vector<std::uint8_t> b;
    putTag(b, "RIFF");
    // The RIFF size counts what follows this field: 4 bytes of WAVE, 24 of the fmt chunk and 8 of
    // the data header make 36. The LIST chunk adds 14: an 8-byte header, 5 bytes of body and 1 of
    // padding.
    put32(b, 36 + dataSize + (extraChunk ? 14 : 0));
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 16);
    // Format 1 is plain PCM.
    put16(b, 1);
    put16(b, static_cast<std::uint32_t>(channels));
    put32(b, static_cast<std::uint32_t>(rate));
    // Bytes per second, the figure that turns a data size into a length: 22050 Hz stereo gives
    // 88200, so 17640 bytes last 200 ms.
    put32(b, static_cast<std::uint32_t>(rate) * block);
    put16(b, block);
    put16(b, 16);
    if (extraChunk) {
        // An odd-sized chunk, padded, before the data: readers must skip it.
        putTag(b, "LIST");
        // The chunk declares 5 bytes but 6 follow, because RIFF pads to an even offset without
        // counting the pad. A reader that skips just 5 would look for the data tag one byte too
        // early.
        put32(b, 5);
        b.insert(b.end(), {'I', 'N', 'F', 'O', '!', 0});
    }
    putTag(b, "data");
    put32(b, dataSize);
    // Zero is the silent level for signed 16-bit samples.
    b.resize(b.size() + dataSize, 0);
    return b;
}

// Replaces any file of that name. The stream is closed by the time the caller has the returned
// path, so the call can be nested inside a load.
std::string writeFile(const std::string& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
}

// The frame whose time is ms: frame k runs at k * 1000/60.
int frameAt(double ms) { return static_cast<int>(std::lround(ms / eng::kFrameMs)); }

// The engine's sound phase on the harness clock, with log lines captured.
class AudioRig : public ::testing::Test {
  public:
    // The sink captures this rig by pointer, which is why the destructor has to take it out again.
    AudioRig() {
        clock.setFixedStep(true);
        eng::setLogSink([this](std::uint64_t, std::string_view line) { logLines.emplace_back(line); });
        audio.setRoot(dir.path().string());
    }
    // Runs before the members are destroyed. logLines goes before audio and backend do, so a line
    // logged during their teardown must no longer reach it.
    ~AudioRig() override { eng::setLogSink({}); }

    // A WAV of silence under the sound root, loaded.
    SoundHandle sound(double ms, const std::string& name = "") {
        // Names count up from s1.wav, for unnamed sounds only, in the order they are made; tests
        // that compare a record's path rely on that order.
        const std::string n = name.empty() ? "s" + std::to_string(++names_) + ".wav" : name;
        writeFile(dir.file(n), wavBytes(ms));
        return audio.load(n);
    }
    // One engine frame: the clock moves first, then the mixer catches up to it, so a completion
    // that runs here sees the new frame number. With the fixed step, time advances by a whole
    // frame although 0.0 is passed.
    void frame() {
        clock.advance(0.0);
        audio.advance(clock.now());
    }
    // The target is an absolute frame number, and nothing happens if the clock is already there.
    // Tests that loop over cases therefore add a base frame.
    void toFrame(int k) {
        while (static_cast<int>(clock.frame()) < k) frame();
    }
    int frameNo() const { return static_cast<int>(clock.frame()); }

    // Collects completions with the frame they arrived in.
    struct Got {
        // The flag handed to the completion: true for a play that ended or was cut, false for one
        // stopped, replaced, faded out or disposed.
        bool completed;
        int frame;
    };
    // The frame number is read when the completion runs, not when it is registered. The vector is
    // held by reference, so it must outlive any play that can still complete into it.
    AudioSystem::CompletionFn record(std::vector<Got>& into) {
        return [this, &into](bool completed) { into.push_back({completed, frameNo()}); };
    }

    TempDir dir;
    // The clock and backend are declared before audio because audio is constructed from them; that
    // order also destroys audio first.
    eng::Clock clock;
    eng::VirtualBackend backend;
    AudioSystem audio{clock, backend};
    std::vector<std::string> logLines;

  private:
    int names_ = 0;
};

// [SECTION] Channels

TEST_F(AudioRig, FreeChannelSearchSkipsReservedAndBusyChannels) {
    // Expected 0 means no channel is free. A start below 1 counts as 1: with three reserved, -7
    // gives 4. A start past the last channel, 33, finds nothing.
    struct Case {
        int reserve;
        std::vector<int> busy;
        bool suspended;  // busy channels paused
        int from;
        int expected;
    };
    std::vector<int> all;
    for (int ch = 1; ch <= 32; ++ch) all.push_back(ch);
    // Skips the first three entries, which leaves channels 4 to 32: the ones open to automatic
    // plays when three are reserved.
    std::vector<int> unreserved(all.begin() + 3, all.end());
    const Case cases[] = {
        {0, {}, false, 1, 1},         {3, {}, false, 1, 4},      {3, {}, false, 0, 4},
        {3, {}, false, -7, 4},        {3, {}, false, 2, 4},      {3, {4, 5}, false, 4, 6},
        {0, {1, 2}, false, 1, 3},     {0, {1, 2}, false, -1, 3}, {3, {}, false, 13, 13},
        {3, {}, false, 32, 32},       {3, {}, false, 33, 0},     {0, all, false, 1, 0},
        {3, unreserved, false, 1, 0}, {0, {5, 6}, true, 5, 7},   {32, {}, false, 1, 0},
    };
    // Played with endless loops below, so a busy channel stays busy through the frame that
    // precedes the search.
    const SoundHandle loop = sound(100);
    for (const Case& c : cases) {
        SCOPED_TRACE("reserve " + std::to_string(c.reserve) + " from " + std::to_string(c.from));
        // The cases share one audio system, so plays and a suspension left by the case before are
        // cleared before the next set-up.
        audio.stopAll();
        if (audio.suspended()) audio.resume();
        EXPECT_EQ(audio.reserveChannels(c.reserve), c.reserve);
        for (int ch : c.busy) ASSERT_TRUE(audio.play(loop, ch, -1));
        if (c.suspended) audio.suspend();
        frame();
        EXPECT_EQ(audio.findFreeChannel(c.from), c.expected);
        // Channel 0 asks for the same choice from 1.
        if (c.from == 1) {
            // An empty handle has channel 0, so the same comparison covers the cases where nothing
            // is free.
            EXPECT_EQ(audio.play(loop, 0, -1).channel, c.expected);
        }
    }
    // Counts outside 0 to 32 are clamped, and the clamped count is what comes back.
    EXPECT_EQ(audio.reserveChannels(40), 32);
    EXPECT_EQ(audio.reserveChannels(-2), 0);
}

TEST_F(AudioRig, ReservedChannelsTakeExplicitPlaysAndFreeChannelsReturnWhenPlaysEnd) {
    audio.reserveChannels(3);
    const SoundHandle s = sound(100);
    // Reserving keeps a channel out of the automatic choice only; naming it still works. The two
    // automatic plays then take 4 and 5, the first channels above the reserved three.
    EXPECT_EQ(audio.play(s, 2).channel, 2);
    EXPECT_EQ(audio.play(s).channel, 4);
    EXPECT_EQ(audio.play(s).channel, 5);
    EXPECT_TRUE(audio.isPlaying(2));
    EXPECT_FALSE(audio.isPlaying(0));
    EXPECT_FALSE(audio.isPlaying(33));
    EXPECT_FALSE(audio.isPlaying(-1));
    // The plays end at 100 ms; the frame at 100 ms already finds their channels free, even
    // before its sound phase (input runs first).
    toFrame(5);
    // Moves only the clock to frame 6 and leaves out the mixer's advance, so the checks below show
    // that a play counts as over by its end time, before its ending has been processed.
    clock.advance(0.0);
    EXPECT_NEAR(clock.now(), 100.0, 1e-9);
    EXPECT_FALSE(audio.isPlaying(4));
    EXPECT_EQ(audio.findFreeChannel(1), 4);

    // With every unreserved channel busy, an automatic play cannot start.
    for (int ch = 4; ch <= 32; ++ch) audio.play(s, ch, -1);
    std::vector<Got> got;
    // Cleared so that just the two refusals below are counted: one for want of a free channel, one
    // for a channel out of range.
    logLines.clear();
    EXPECT_TRUE(audio.play(s, 0, 0, AudioSystem::kNoCut, 0, record(got)).empty());
    EXPECT_TRUE(audio.play(s, 33, 0, AudioSystem::kNoCut, 0, record(got)).empty());
    EXPECT_EQ(logLines.size(), 2u);
    toFrame(30);
    // A play that could not start does not call its completion, not even with false; the empty
    // handle is the caller's only answer.
    EXPECT_TRUE(got.empty());
}

// [SECTION] Lengths

TEST_F(AudioRig, LoopsAndCutsEndPlaysOnTheEngineClock) {
    // The play starts at startFrame, and its completion is due in the first frame at or after its
    // end. From frame 3 (50 ms), a cut at 110 ms falls at 160 ms, between frames, and so arrives
    // in frame 10 (166.7 ms).
    struct Case {
        double soundMs;
        int startFrame;
        int loops;
        double cutMs;
        int endFrame;  // 0 = never within the run
        PlayEnd how;
    };
    // Most ends land exactly on a frame's time, where rounding must not push the completion a
    // frame late; with the two-frame sound the sum even comes out an ulp above the frame's time.
    const double twoFrames = 2 * eng::kFrameMs;
    const Case cases[] = {
        {300, 3, 0, AudioSystem::kNoCut, 21, PlayEnd::Ended},    // 350 ms
        {300, 3, 0, 200, 15, PlayEnd::Cut},                      // 250 ms
        {300, 3, 0, 110, 10, PlayEnd::Cut},                      // 160 ms, between frames 9 and 10
        {300, 3, 0, 1000, 21, PlayEnd::Ended},                   // a cut past the end changes nothing
        {300, 3, 3, AudioSystem::kNoCut, 75, PlayEnd::Ended},    // 4 passes: 1250 ms
        {300, 3, 3, 700, 45, PlayEnd::Cut},                      // across loops: 750 ms
        {300, 3, -1, AudioSystem::kNoCut, 0, PlayEnd::Playing},  // forever
        {300, 3, -1, 700, 45, PlayEnd::Cut},
        {twoFrames, 5, 0, AudioSystem::kNoCut, 7, PlayEnd::Ended},
        {twoFrames, 20, 3, AudioSystem::kNoCut, 28, PlayEnd::Ended},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("sound " + std::to_string(c.soundMs) + " loops " + std::to_string(c.loops) + " cut " +
                     std::to_string(c.cutMs));
        // A clock of its own, so the start frame is exactly the one named.
        eng::Clock ownClock;
        ownClock.setFixedStep(true);
        eng::VirtualBackend ownBackend;
        AudioSystem mixer(ownClock, ownBackend);
        // The same file is rewritten for each case; the mixer is new each time and loads it
        // afresh. It has no sound root set, so it is given the full path.
        writeFile(dir.file("len.wav"), wavBytes(c.soundMs));
        const SoundHandle s = mixer.load(dir.file("len.wav"));
        ASSERT_NEAR(mixer.lengthMs(s), c.soundMs, 1e-9);
        std::vector<int> got;  // frames of completions with true
        const auto step = [&] {
            ownClock.advance(0.0);
            mixer.advance(ownClock.now());
        };
        while (static_cast<int>(ownClock.frame()) < c.startFrame) step();
        const double start = ownClock.now();
        const PlayHandle h = mixer.play(s, 7, c.loops, c.cutMs, 0, [&](bool completed) {
            // A completion with false is stored as -1, which cannot match an expected frame, so
            // one comparison checks the frame, the flag and the number of calls.
            got.push_back(completed ? static_cast<int>(ownClock.frame()) : -1);
        });
        ASSERT_EQ(h.channel, 7);
        while (ownClock.frame() < 400) step();
        // The backend belongs to this case alone, so the first play on channel 7 is the one under
        // test.
        const eng::PlayRecord& r = *ownBackend.playsOn(7).front();
        EXPECT_EQ(r.end, c.how);
        EXPECT_EQ(r.loops, c.loops);
        // An endless play without a cut has no end to compare, so this case stops here, after
        // checking that it still runs at frame 400.
        if (c.endFrame == 0) {
            EXPECT_TRUE(got.empty());
            EXPECT_TRUE(mixer.isPlaying(h));
            continue;
        }
        // The recorded end is the exact time, not the frame that noticed it: the smaller of all
        // passes together and the cut. Three extra loops of 300 ms last 1200 ms, so a cut at 700
        // wins.
        const double whole = c.loops < 0 ? INFINITY : c.soundMs * (c.loops + 1);
        EXPECT_NEAR(r.endMs - start, std::min(whole, c.cutMs > 0 ? c.cutMs : INFINITY), 1e-9);
        EXPECT_EQ(got, std::vector<int>{c.endFrame});
        EXPECT_FALSE(mixer.isPlaying(7));
    }
}

// [SECTION] Completions

TEST_F(AudioRig, EachEndingCompletesOnceWithItsFlag) {
    // What an action may touch, passed in one bundle because the table of cases is built before
    // the sound, play and scope of each case exist.
    struct Ctx {
        AudioRig& rig;
        SoundHandle sound;
        PlayHandle play;
        eng::Scope& scope;
    };
    // Frames and times count from the case's base frame. The play starts at frame 3 (50 ms) and
    // the action runs after frame 6 (100 ms).
    struct Case {
        const char* name;
        double cutMs;
        std::function<void(Ctx&)> at100ms;  // run after the frame at 100 ms
        int calls;
        bool completed;
        int frame;     // when the completion arrives
        PlayEnd how;   // what the virtual mixer recorded
        double endMs;  // and when
    };
    // An ending caused by a call is reported in the next frame, 7, not inside the call. The 100 ms
    // fade runs to 200 ms, frame 12. Closing the scope drops the completion but not the play,
    // which still ends at 350 ms; a completion already waiting after a stop is dropped too.
    const Case cases[] = {
        {"ended", AudioSystem::kNoCut, [](Ctx&) {}, 1, true, 21, PlayEnd::Ended, 350},
        {"cut", 100, [](Ctx&) {}, 1, true, 9, PlayEnd::Cut, 150},
        {"stop handle", AudioSystem::kNoCut, [](Ctx& c) { c.rig.audio.stop(c.play); }, 1, false, 7,
         PlayEnd::Stopped, 100},
        {"stop channel", AudioSystem::kNoCut, [](Ctx& c) { c.rig.audio.stop(5); }, 1, false, 7,
         PlayEnd::Stopped, 100},
        {"stop all", AudioSystem::kNoCut, [](Ctx& c) { c.rig.audio.stopAll(); }, 1, false, 7,
         PlayEnd::Stopped, 100},
        {"replaced", AudioSystem::kNoCut, [](Ctx& c) { c.rig.audio.play(c.sound, 5); }, 1, false, 7,
         PlayEnd::Replaced, 100},
        {"faded out", AudioSystem::kNoCut, [](Ctx& c) { c.rig.audio.fadeOut(5, 100); }, 1, false, 12,
         PlayEnd::FadedOut, 200},
        {"faded out at once", AudioSystem::kNoCut, [](Ctx& c) { c.rig.audio.fadeOut(5, 0); }, 1, false, 7,
         PlayEnd::FadedOut, 100},
        {"disposed", AudioSystem::kNoCut, [](Ctx& c) { c.rig.audio.dispose(c.sound); }, 1, false, 7,
         PlayEnd::Disposed, 100},
        {"scope closed", AudioSystem::kNoCut, [](Ctx& c) { c.scope.close(); }, 0, false, 0, PlayEnd::Ended,
         350},
        {"scope closed after a stop", AudioSystem::kNoCut,
         [](Ctx& c) {
             c.rig.audio.stop(5);
             c.scope.close();
         },
         0, false, 0, PlayEnd::Stopped, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        audio.stopAll();
        // The clock runs on from case to case, so frames and end times are measured from here.
        const int base = frameNo();
        const SoundHandle s = sound(300);
        eng::Scope scope;
        std::vector<Got> got;
        toFrame(base + 3);
        Ctx ctx{*this, s, audio.play(s, 5, 0, c.cutMs, 0, record(got), scope.token()), scope};
        ASSERT_FALSE(ctx.play.empty());
        toFrame(base + 6);
        c.at100ms(ctx);
        // Frame 60 is 1000 ms in, well past the latest end at 350 ms, so a completion that came
        // twice would show in the count.
        toFrame(base + 60);
        ASSERT_EQ(static_cast<int>(got.size()), c.calls);
        if (c.calls == 1) {
            EXPECT_EQ(got[0].completed, c.completed);
            EXPECT_EQ(got[0].frame - base, c.frame);
        }
        // Looked up by serial, not by channel: channel 5 also carries the replacing play and the
        // plays of earlier cases.
        const eng::PlayRecord* r = nullptr;
        for (const eng::PlayRecord& p : backend.plays()) {
            if (p.serial == ctx.play.serial) r = &p;
        }
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->end, c.how);
        EXPECT_NEAR(r->endMs - base * eng::kFrameMs, c.endMs, 1e-6);
        EXPECT_FALSE(audio.isPlaying(ctx.play));
    }
}

// A channel number is used again by the next play, so a handle also carries a serial, and a stop
// through the handle must match it. Otherwise code holding an old handle would silence a sound it
// did not start.
TEST_F(AudioRig, AStaleHandleNeverStopsTheNextPlayOnItsChannel) {
    struct Case {
        const char* name;
        std::function<void(AudioRig&, PlayHandle)> endFirst;
    };
    // Ten frames are 166.7 ms, past the 100 ms sound. The last case does nothing because the next
    // play on channel 6 does the replacing itself.
    const Case cases[] = {
        {"first ended", [](AudioRig& r, PlayHandle) { r.toFrame(r.frameNo() + 10); }},
        {"first stopped", [](AudioRig& r, PlayHandle h) { r.audio.stop(h); }},
        {"first replaced", [](AudioRig&, PlayHandle) {}},
    };
    const SoundHandle shortSound = sound(100);
    const SoundHandle door = sound(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        audio.stopAll();
        frame();
        // The 1000 ms sound is still playing when the case ends, while its completion writes to
        // this case's vector; the token ties that completion to a scope of the same block.
        eng::Scope caseScope;
        std::vector<Got> got;
        const PlayHandle first = audio.play(shortSound, 6);
        c.endFirst(*this, first);
        const PlayHandle next =
            audio.play(door, 6, 0, AudioSystem::kNoCut, 0, record(got), caseScope.token());
        ASSERT_EQ(next.channel, 6);
        EXPECT_NE(next.serial, first.serial);
        // The stale stop must not reach the backend at all, so the number of recorded stops has to
        // stay the same.
        const std::size_t stopsBefore = backend.stops().size();
        EXPECT_FALSE(audio.stop(first));
        EXPECT_FALSE(audio.isPlaying(first));
        EXPECT_TRUE(audio.isPlaying(next));
        EXPECT_EQ(audio.playOn(6), next);
        EXPECT_EQ(backend.stops().size(), stopsBefore);
        // Stops are reported a frame later, so one more frame is needed before an empty list
        // proves that the newer play was left alone.
        frame();
        EXPECT_TRUE(got.empty());
        EXPECT_TRUE(backend.current(6)->playing());
    }
}

// Order follows the end times, not the order of starting or the channel numbers. A completion may
// start plays, even on its own channel, and endings that it causes wait for the next frame.
TEST_F(AudioRig, CompletionsArriveInEndOrderAndMayPlayAgain) {
    const SoundHandle a = sound(290);
    const SoundHandle b = sound(285);
    std::vector<int> order;
    PlayHandle again;
    toFrame(3);
    audio.play(a, 12, -1, AudioSystem::kNoCut, 0, [&](bool done) { order.push_back(done ? 12 : -12); });
    audio.play(a, 2, 0, AudioSystem::kNoCut, 0, [&](bool) {
        order.push_back(2);
        // Playing from a completion: the new play starts now; its own completion, and that of
        // the play it replaces, wait for the next frame.
        again = audio.play(a, 2, 0, 10, 0, [&](bool done) { order.push_back(done ? 20 : -20); });
        audio.play(b, 12);
    });
    audio.play(b, 9, 0, AudioSystem::kNoCut, 0, [&](bool) { order.push_back(9); });
    // Ends at 340 and 335 ms: both inside frame 21, channel 9 first.
    toFrame(21);
    // Frame 21 is 350 ms. The replacement of channel 12 happens there and the new play on 2 is cut
    // at 360 ms, so frame 22 reports -12 first and then 20.
    EXPECT_EQ(order, (std::vector<int>{9, 2}));
    EXPECT_TRUE(audio.isPlaying(again));
    toFrame(22);
    EXPECT_EQ(order, (std::vector<int>{9, 2, -12, 20}));
}

TEST_F(AudioRig, AThrowingCompletionIsReportedAndTheNextStillRuns) {
    const SoundHandle s = sound(50);
    // The count covers more than this test, so only the difference is checked.
    const std::size_t before = eng::errorListeners().reported();
    bool secondRan = false;
    audio.play(s, 1, 0, AudioSystem::kNoCut, 0, [](bool) { throw std::runtime_error("boom"); });
    audio.play(s, 2, 0, AudioSystem::kNoCut, 0, [&](bool) { secondRan = true; });
    toFrame(5);
    EXPECT_EQ(eng::errorListeners().reported(), before + 1);
    EXPECT_TRUE(secondRan);
}

// [SECTION] Volume

TEST_F(AudioRig, FadesRampGainsOnTheEngineClock) {
    using Step = std::function<void(AudioRig&, SoundHandle)>;
    // Frames count from the start of the case, with 60 frames to the second. A channel's gain is
    // its volume times the fade-in and fade-out of the play on it; the volume belongs to the
    // channel, the two fades to the play.
    struct Case {
        const char* name;
        std::map<int, Step> actions;    // by frame, run after that frame's sound phase
        std::map<int, double> gains;    // channel 5's gain after that frame's sound phase and action
        std::map<int, double> volumes;  // channel 5's volume likewise
        int fadedOutFrame;              // 0 = the play survives
    };
    const Step loopOn5 = [](AudioRig& r, SoundHandle s) { r.audio.play(s, 5, -1); };
    const Case cases[] = {
        {"channel fade 0 to 1 over 2 s",
         {{0,
           [&](AudioRig& r, SoundHandle s) {
               // Set to 0 before the play starts so that the ramp climbs from silence: 500 ms of
               // 2000 is 0.25 at frame 30.
               r.audio.setVolume(5, 0);
               loopOn5(r, s);
               r.audio.fade(5, 2000, 1);
           }}},
         {{0, 0.0}, {30, 0.25}, {60, 0.5}, {120, 1.0}, {180, 1.0}},
         {{60, 0.5}, {180, 1.0}},
         0},
        {"fade-in times channel volume",
         {{0,
           [](AudioRig& r, SoundHandle s) {
               // Halfway through the fade-in the gain is 0.5 of the 0.5 volume, 0.25, while the
               // volume itself reads 0.5 throughout.
               r.audio.setVolume(5, 0.5);
               r.audio.play(s, 5, -1, AudioSystem::kNoCut, 1000);
           }}},
         {{0, 0.0}, {30, 0.25}, {60, 0.5}, {90, 0.5}},
         {{30, 0.5}},
         0},
        {"fadeOut over 6 s leaves the channel volume",
         {{0,
           [&](AudioRig& r, SoundHandle s) {
               // At frame 359, one of 360 steps is left. At 360 the play is over and its fade goes
               // with it, so the channel's gain is back at its untouched volume of 1.
               loopOn5(r, s);
               r.audio.fadeOut(5, 6000);
           }}},
         {{90, 0.75}, {180, 0.5}, {359, 1.0 / 360.0}, {360, 1.0}},
         {{180, 1.0}, {360, 1.0}},
         360},
        {"fadeOut during a fade-in starts where it stands",
         {{0, [](AudioRig& r, SoundHandle s) { r.audio.play(s, 5, -1, AudioSystem::kNoCut, 1000); }},
          {30, [](AudioRig& r, SoundHandle) { r.audio.fadeOut(5, 500); }}},
         {{30, 0.5}, {45, 0.25}},
         {},
         60},
        {"channel fade and fadeOut multiply",
         {{0,
           [&](AudioRig& r, SoundHandle s) {
               // Both ramps run together: at 500 ms the volume has gone from 1 to 0.75 and the
               // fade-out has also reached 0.75, which multiply to 0.5625.
               loopOn5(r, s);
               r.audio.fade(5, 1000, 0.5);
               r.audio.fadeOut(5, 2000);
           }}},
         {{30, 0.75 * 0.75}, {60, 0.5 * 0.5}, {90, 0.5 * 0.25}},
         {{60, 0.5}, {130, 0.5}},
         120},
        {"a volume ramp outlives its play and sets the next one",
         {{0,
           [&](AudioRig& r, SoundHandle s) {
               // The play is cut after 100 ms but the ramp belongs to the channel and goes on: 0.6
               // at 500 ms, 0.2 from 1000 ms. The loop started at frame 90 begins at 0.2.
               r.audio.play(s, 5, 0, 100);
               r.audio.fade(5, 1000, 0.2);
           }},
          {90, loopOn5}},
         {{30, 0.6}, {90, 0.2}},
         {{60, 0.2}},
         0},
        {"setVolume ends a running ramp",
         {{0,
           [&](AudioRig& r, SoundHandle s) {
               // Without the call at frame 30 the ramp would stand at 0.5 there and sink to 0; the
               // new volume replaces it and holds at 0.8.
               loopOn5(r, s);
               r.audio.fade(5, 1000, 0);
           }},
          {30, [](AudioRig& r, SoundHandle) { r.audio.setVolume(5, 0.8); }}},
         {{30, 0.8}, {90, 0.8}},
         {{90, 0.8}},
         0},
    };
    const SoundHandle s = sound(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        audio.stopAll();
        // Volumes outlast their plays, so stopping everything is not enough to undo the case
        // before.
        audio.setVolume(5, 1.0);
        const int base = frameNo();
        const std::size_t firstRecord = backend.plays().size();
        int lastFrame = 0;
        for (const auto& [f, g] : c.gains) lastFrame = std::max(lastFrame, f);
        lastFrame = std::max(lastFrame, c.fadedOutFrame) + 5;
        int fadedAt = 0;
        for (int f = 0; f <= lastFrame; ++f) {
            // Frame 0 is the frame the case begins in, so its actions run without a step of the
            // clock.
            if (f > 0) frame();
            // Actions come before the checks, so the values listed for a frame include what was
            // done in it.
            if (auto it = c.actions.find(f); it != c.actions.end()) it->second(*this, s);
            if (auto it = c.gains.find(f); it != c.gains.end()) {
                // The first value is what the mixer was sent, the second what the audio system
                // works out; a change that was not passed on would show as a difference.
                EXPECT_NEAR(backend.gain(5), it->second, 1e-9) << "frame " << f;
                EXPECT_NEAR(audio.gain(5), it->second, 1e-9) << "frame " << f;
            }
            if (auto it = c.volumes.find(f); it != c.volumes.end()) {
                EXPECT_NEAR(audio.volume(5), it->second, 1e-9) << "frame " << f;
            }
            for (std::size_t i = firstRecord; i < backend.plays().size(); ++i) {
                const eng::PlayRecord& r = backend.plays()[i];
                // Keeps the first faded-out play of this case and turns its end time into a frame
                // from the base. It stays 0 if no play faded out, which is also how the table
                // marks a play that survives.
                if (r.end == PlayEnd::FadedOut && fadedAt == 0) fadedAt = frameAt(r.endMs) - base;
            }
        }
        EXPECT_EQ(fadedAt, c.fadedOutFrame);
    }
}

TEST_F(AudioRig, PlayRecordsKeepTheirGainsOverTime) {
    const SoundHandle s = sound(3000);
    audio.setVolume(7, 0.5);
    audio.play(s, 7, 0, AudioSystem::kNoCut, 600);
    // The 600 ms fade-in takes 36 frames, which with the starting gain makes 37 entries; the
    // remaining 84 frames change nothing and add none.
    toFrame(120);
    const eng::PlayRecord& r = *backend.playsOn(7).front();
    EXPECT_DOUBLE_EQ(r.fadeInMs, 600);
    // The record has the name given to load, without the sound root in front.
    EXPECT_EQ(r.path, "s1.wav");
    EXPECT_NEAR(r.gainAt(0), 0.0, 1e-12);
    EXPECT_NEAR(r.gainAt(300), 0.25, 1e-9);
    EXPECT_NEAR(r.gainAt(1000), 0.5, 1e-9);
    // Gains are sent when they change, not every frame.
    EXPECT_EQ(r.gains.size(), 37u);
}

// Without history a long session must not grow with each sound played, yet the plays in progress
// have to stay reachable by channel.
TEST_F(AudioRig, ASilentSessionKeepsOnlyThePlaysStillSounding) {
    backend.setKeepHistory(false);
    const SoundHandle shortOne = sound(100), music = sound(3000);
    std::vector<Got> ends;
    audio.play(music, 1, -1, AudioSystem::kNoCut, 600);
    for (int trip = 0; trip < 50; ++trip) {
        audio.play(shortOne, 5, 0, AudioSystem::kNoCut, 0, record(ends));
        audio.play(shortOne, 6, 0, AudioSystem::kNoCut, 0, record(ends));
        audio.stop(6);
        // Ten frames are 166.7 ms, so the 100 ms sound on channel 5 ends by itself with true,
        // while channel 6 was stopped and reports false. Fifty trips give 50 of each.
        toFrame(frameNo() + 10);
    }
    // Ends and completions as ever; only the records stay few.
    EXPECT_EQ(ends.size(), 100u);
    EXPECT_EQ(std::count_if(ends.begin(), ends.end(), [](const Got& g) { return g.completed; }), 50);
    // The music, and the last trip's two until the next play clears them.
    EXPECT_LE(backend.plays().size(), 3u);
    // The fifty stops above left no record either.
    EXPECT_TRUE(backend.stops().empty());
    // The endless music is still the play on its channel, with only its latest gain.
    ASSERT_NE(backend.current(1), nullptr);
    EXPECT_EQ(backend.current(1)->path, "s2.wav");
    // The 600 ms fade-in sent a whole series of gains; just the last one, full gain, is kept.
    EXPECT_EQ(backend.current(1)->gains.size(), 1u);
    EXPECT_NEAR(backend.current(1)->gains.back().gain, 1.0, 1e-12);
    audio.play(shortOne, 5);
    ASSERT_NE(backend.current(5), nullptr);
    EXPECT_EQ(backend.current(5)->path, "s1.wav");
    EXPECT_EQ(backend.current(1)->path, "s2.wav");
}

TEST_F(AudioRig, CompressedFilesAreReadByTheirContentsAndPlayTheirLength) {
    // Named like music, a long file may hold WAV data or junk; MPEG audio is measured exactly.
    const SoundHandle logo = audio.load(std::string(GLIMMERBAY_RESOURCE_DIR) + "/sounds/Audiologo.mp3");
    EXPECT_DOUBLE_EQ(audio.lengthMs(logo), 3500);
    writeFile(dir.file("long.mp3"), wavBytes(3000));
    // Zeros hold neither a WAV header nor an MPEG frame, so nothing in the contents matches the
    // name.
    std::vector<std::uint8_t> junk(300 * 1024, 0);
    writeFile(dir.file("junk.mp3"), junk);
    const SoundHandle longOne = audio.load("long.mp3");
    ASSERT_FALSE(longOne.empty());
    EXPECT_TRUE(audio.load("junk.mp3").empty());
    EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                            [](const std::string& l) { return l.find("junk.mp3") != std::string::npos; }),
              1);
    std::vector<Got> ends;
    const PlayHandle h = audio.play(longOne, 9, 0, AudioSystem::kNoCut, 0, record(ends));
    ASSERT_EQ(h.channel, 9);
    EXPECT_DOUBLE_EQ(audio.lengthMs(longOne), 3000);
    // Started at frame 0, 3000 ms end exactly at frame 180; one frame earlier, at 2983 ms, the
    // play must still be running.
    toFrame(179);
    EXPECT_TRUE(ends.empty());
    toFrame(180);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].completed);
}

// [SECTION] Bad files and dispose

TEST_F(AudioRig, MissingOrBadFilesGiveTheEmptyHandleAndOneLogLine) {
    // The write flag tells a file that is there but has no bytes from one that does not exist.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool write;
    };
    // Its first 20 bytes stop right after the size field of the fmt chunk, so the header promises
    // a format that is not there.
    const std::vector<std::uint8_t> good = wavBytes(100);
    const Case cases[] = {
        {"missing.wav", {}, false},
        {"garbage.wav",
         {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd', '!', '!', '!', '!', '!'},
         true},
        {"header-only.wav", std::vector<std::uint8_t>(good.begin(), good.begin() + 20), true},
        {"empty.ogg", {}, true},
        {"missing-folder/x.mp3", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.write) writeFile(dir.file(c.name), c.bytes);
        logLines.clear();
        const SoundHandle h = audio.load(c.name);
        EXPECT_TRUE(h.empty());
        EXPECT_FALSE(audio.isLoaded(h));
        EXPECT_EQ(audio.lengthMs(h), 0.0);
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_NE(logLines[0].find(c.name), std::string::npos) << logLines[0];
        std::vector<Got> got;
        // An empty handle is refused without a second log line, which lets a caller play a sound
        // that failed to load over and over without filling the log.
        EXPECT_TRUE(audio.play(h, 0, 0, AudioSystem::kNoCut, 0, record(got)).empty());
        EXPECT_TRUE(audio.play(h, 4, 2, 50, 10, record(got)).empty());
        EXPECT_FALSE(audio.dispose(h));
        toFrame(frameNo() + 10);
        EXPECT_TRUE(got.empty());
        EXPECT_EQ(logLines.size(), 1u);
    }
    // The refused plays did not get as far as the backend.
    EXPECT_TRUE(backend.plays().empty());
    EXPECT_FALSE(audio.isPlaying(4));
}

TEST_F(AudioRig, DisposeStopsItsPlaysThenFreesOnce) {
    const SoundHandle music = sound(1000);
    const SoundHandle other = sound(1000);
    std::vector<Got> got;
    audio.play(music, 3, -1, AudioSystem::kNoCut, 0, record(got));
    audio.play(other, 4, -1, AudioSystem::kNoCut, 0, record(got));
    audio.play(music, 8, -1, AudioSystem::kNoCut, 0, record(got));
    frame();
    // The first call stops the plays on channels 3 and 8 and reports true; the second finds the
    // handle dead and reports false.
    EXPECT_TRUE(audio.dispose(music));
    EXPECT_FALSE(audio.dispose(music));
    EXPECT_FALSE(audio.isPlaying(3));
    EXPECT_TRUE(audio.isPlaying(4));
    EXPECT_FALSE(audio.isPlaying(8));
    // The two stopped plays complete in this frame. Channel 4 plays another sound and adds
    // nothing, so exactly two completions are expected.
    frame();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[0].completed);
    EXPECT_FALSE(got[1].completed);
    EXPECT_EQ(backend.playsOn(8).front()->end, PlayEnd::Disposed);
    // The freed slot is reused, but the old handle stays dead.
    const SoundHandle next = sound(200);
    EXPECT_EQ(next.index, music.index);
    EXPECT_TRUE(audio.play(music, 9).empty());
    EXPECT_FALSE(audio.play(next, 9).empty());
    // The slot now holds a 200 ms sound, so an answer of 0 shows that the old handle is not
    // matched by its index alone.
    EXPECT_DOUBLE_EQ(audio.lengthMs(music), 0.0);
}

// [SECTION] Suspend

TEST_F(AudioRig, SuspendHoldsPlaysCutsAndRampsWhereTheyStood) {
    // Frames keep counting while plays are held, so each end moves by the 500 ms between frame 12
    // and frame 42: 350 becomes 850 ms (frame 51) and 450 becomes 950 ms (frame 57).
    const SoundHandle s = sound(300);
    const SoundHandle loop = sound(1000);
    std::vector<Got> whole, cut, late;
    toFrame(3);                                                  // 50 ms
    audio.play(s, 5, 0, AudioSystem::kNoCut, 0, record(whole));  // would end at 350
    audio.play(loop, 7, 0, 400, 0, record(cut));                 // would be cut at 450
    audio.play(loop, 6, -1);
    audio.fade(6, 600, 0);  // from 1 at 50 ms, would reach 0 at 650
    toFrame(12);            // 200 ms
    audio.suspend();
    toFrame(24);                                                  // 400 ms
    audio.play(s, 9, 0, AudioSystem::kNoCut, 300, record(late));  // starts held, fading in
    EXPECT_TRUE(backend.paused(9));
    toFrame(42);  // 700 ms: 500 ms held
    EXPECT_TRUE(audio.isPlaying(5));
    // Held plays keep their channels: 5, 6 and 7 are taken, so 8 is the first one free.
    EXPECT_EQ(audio.findFreeChannel(5), 8);
    EXPECT_TRUE(backend.paused(5));
    EXPECT_TRUE(whole.empty());
    EXPECT_TRUE(cut.empty());
    // The ramp stood at 150 of its 600 ms when the hold began, which is 0.75, and has not moved
    // since.
    EXPECT_NEAR(backend.gain(6), 0.75, 1e-9);
    audio.resume();
    EXPECT_FALSE(backend.paused(5));
    toFrame(51);  // 850 ms: the late play's fade-in is half done
    EXPECT_NEAR(backend.gain(9), 0.5, 1e-9);
    // The ramp has 150 ms from before the hold and 250 ms since frame 42, so 400 of 600 ms leave a
    // third of the gain.
    toFrame(57);  // 950 ms: the ramp is 400 of 600 ms in
    EXPECT_NEAR(backend.gain(6), 1.0 / 3.0, 1e-9);
    toFrame(120);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].frame, 51);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].frame, 57);  // 950 ms
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].frame, 60);  // 700 + 300 ms
    EXPECT_NEAR(backend.playsOn(5).front()->pausedMs, 500.0, 1e-9);
    // The ramp reached 0 at 1150 ms, its planned 650 plus the 500 held.
    EXPECT_NEAR(backend.gain(6), 0.0, 1e-12);
}

// [SECTION] WAV headers

TEST(WavHeader, LengthComesFromTheDataChunkAndTheByteRate) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool ok;
        double ms;
    };
    // Of 26460 data bytes 17641 remain: 8820 whole two-byte frames, which is 200 ms, and one byte
    // over. The header still promises 300 ms.
    std::vector<std::uint8_t> truncated = wavBytes(300);
    // 100 ms of samples missing but for one byte: the partial frame left over does not count.
    truncated.resize(truncated.size() - 8820 + 1);
    // The last 8 bytes of a WAV without samples are the data chunk's tag and size; without them
    // the file ends after fmt.
    std::vector<std::uint8_t> noData = wavBytes(0);
    noData.resize(noData.size() - 8);
    // A data chunk that comes before fmt has no byte rate to measure it by, so the header is
    // refused. The size of 12 covers WAVE and the 8-byte chunk header.
    std::vector<std::uint8_t> dataFirst;
    putTag(dataFirst, "RIFF");
    put32(dataFirst, 12);
    putTag(dataFirst, "WAVE");
    putTag(dataFirst, "data");
    put32(dataFirst, 0);
    const Case cases[] = {
        {"mono 44.1 kHz", wavBytes(300), true, 300},
        {"stereo 22.05 kHz", wavBytes(200, 22050, 2), true, 200},
        {"odd chunk before data", wavBytes(120, 8000, 1, true), true, 120},
        {"data shorter than promised", truncated, true, 200},
        {"silence of no length", wavBytes(0), true, 0},
        {"no data chunk", noData, false, 0},
        {"data before fmt", dataFirst, false, 0},
        {"not RIFF", {'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, 0},
        {"nothing", {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value that no case expects, so the 0 in the failing cases shows that the
        // function sets the length even when it refuses the file.
        double ms = -1;
        std::string error;
        EXPECT_EQ(eng::wavLengthMs(c.bytes, ms, error), c.ok) << error;
        EXPECT_NEAR(ms, c.ms, 1e-9);
        // An error text is given exactly when the header is refused; a silent file of no length is
        // valid and leaves it empty.
        EXPECT_EQ(error.empty(), c.ok);
    }
}

// [SECTION] SDL_mixer

// Real device, real time: polls with a bounded number of short sleeps.
TEST(SdlMixerBackend, OpensOnTheDummyDriverAndReportsEndsButNotOurHalts) {
    // The last argument of 0 keeps a driver that is already set in the environment, so this test
    // can also run on another device.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::vector<std::string> lines;
    eng::setLogSink([&](std::uint64_t, std::string_view l) { lines.emplace_back(l); });
    eng::SdlMixerBackend device;
    if (!device.open()) {
        // The sink refers to a local vector and the skip below returns from the test, so it has to
        // be removed on this path too.
        eng::setLogSink({});
        GTEST_SKIP() << "no audio device: " << (lines.empty() ? "" : lines.back());
    }
    TempDir dir;
    {
        // The inner block destroys the audio system before the device it plays on is closed.
        eng::Clock clock;
        AudioSystem audio(clock, device);
        const SoundHandle blip = audio.load(writeFile(dir.file("blip.wav"), wavBytes(60)));
        const SoundHandle longer = audio.load(writeFile(dir.file("long.wav"), wavBytes(5000)));
        ASSERT_FALSE(blip.empty());
        EXPECT_NEAR(audio.lengthMs(blip), 60.0, 1e-9);

        std::vector<bool> blipDone, longDone;
        ASSERT_EQ(
            audio.play(blip, 3, 0, AudioSystem::kNoCut, 0, [&](bool c) { blipDone.push_back(c); }).channel,
            3);
        const PlayHandle h =
            audio.play(longer, 4, 0, AudioSystem::kNoCut, 0, [&](bool c) { longDone.push_back(c); });
        ASSERT_FALSE(h.empty());
        // Replacing the long play must not report the halt as an end, nor lose the new play.
        const PlayHandle h2 =
            audio.play(longer, 4, 0, AudioSystem::kNoCut, 0, [&](bool c) { longDone.push_back(c); });
        // Sleeps and engine steps advance together, because the device ends the 60 ms sound in
        // real time while the audio system reports it in its own advance. Two hundred rounds limit
        // the wait to about two seconds.
        for (int i = 0; i < 200 && blipDone.empty(); ++i) {
            SDL_Delay(10);
            clock.advance(10);
            audio.advance(clock.now());
        }
        ASSERT_EQ(blipDone, std::vector<bool>{true});
        EXPECT_EQ(longDone, std::vector<bool>{false});
        EXPECT_TRUE(audio.isPlaying(h2));
        EXPECT_TRUE(audio.stop(h2));
        // Gives the device 50 ms to send a late report of the halt, which would show up as an
        // extra entry.
        for (int i = 0; i < 10; ++i) {
            SDL_Delay(5);
            clock.advance(5);
            audio.advance(clock.now());
        }
        // One false comes from the replaced play and one from the stopped play.
        EXPECT_EQ(longDone, (std::vector<bool>{false, false}));
        EXPECT_FALSE(audio.isPlaying(4));

        // A cut runs on the engine clock; the halt it causes is not reported a second time.
        std::vector<bool> cutDone;
        ASSERT_FALSE(audio.play(longer, 4, 0, 50, 0, [&](bool c) { cutDone.push_back(c); }).empty());
        // Twenty steps of 5 ms take the engine clock to 100 ms, past the cut at 50 but far short
        // of the sound's 5000 ms, so the completion can only come from the cut.
        for (int i = 0; i < 20; ++i) {
            SDL_Delay(5);
            clock.advance(5);
            audio.advance(clock.now());
        }
        EXPECT_EQ(cutDone, std::vector<bool>{true});
        EXPECT_FALSE(audio.isPlaying(4));
    }
    device.close();
    // Removed after the close, so lines logged while closing still find the vector alive.
    eng::setLogSink({});
}

}  // namespace
