// The count file under kills: the real executable plays a recorded wash (the scripted child's
// road through car selection, pre-wash and main wash up to the finish, which raises and saves the
// washed-car count) headless on a fixed-step clock, and is killed with SIGKILL at a random moment
// close to its count write, 200 times. After every kill the file holds one whole count followed
// by "\n": the count before the run or the one after it, never less, never empty.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/replay.hpp"
#include "road_support.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr std::uint64_t kSeed = 4711;
constexpr int kStart = 23;

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeCount(const fs::path& dir, int count) {
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    std::ofstream(dir / "washedcarsfree.txt") << count << "\n";
}

// The executable beside this test, on the replay, with its documents in dir; its pid.
pid_t startGame(const fs::path& dir, const fs::path& replay) {
    const std::string exe = (fs::path(GLIMMERBAY_RESOURCE_DIR).parent_path() / "glimmerbay").string();
    const std::string res = GLIMMERBAY_RESOURCE_DIR, docs = dir.string(), rep = replay.string(),
                      seed = std::to_string(kSeed);
    std::vector<std::string> args = {exe,          "--resources", res,    "--documents", docs,     "--window",
                                     "120x80",    "--language",  "en",   "--model",     "desktop", "--fixed-step",
                                     "--seed",     seed,          "--replay", rep};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Headless, and no sound device: the silent mixer runs on the engine clock, as in the harness.
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=glimmerbay-none"};
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("SDL_VIDEODRIVER=", 0) != 0 && v.rfind("SDL_AUDIODRIVER=", 0) != 0) env.push_back(v);
    }
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, (dir.parent_path() / (dir.filename().string() + ".err")).c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

bool killed(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(CountFileKill, TheRealGameKilledAroundItsCountWrite200TimesLeavesTheOldOrTheNewCount) {
    // The scripted child's first wash, recorded in the harness on the executable's terms: the
    // same seed, window and start date, no sound device.
    support::HarnessOptions o;
    o.recordInputs = true;
    o.seed = kSeed;
    // A small window of the design's shape: the game plays the same, the frames draw faster.
    o.pixelW = 120;
    o.pixelH = 80;
    roadtest::Child child(o, kStart);
    ASSERT_TRUE(child.title()) << child.why();
    ASSERT_TRUE(child.choosecar(0) && child.prewash() && child.mainwash()) << child.why();
    ASSERT_EQ(child.countfile(), "24\n");
    const double writeAt = child.h().now();

    const fs::path root = fs::temp_directory_path() / ("glimmerbay_kill_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path replay = root / "wash.json";
    std::ofstream(replay) << eng::writeReplay(child.h().recording());

    // One whole run: the moment (from the start) at which the file changes, and to what.
    const fs::path first = root / "calibrate";
    fs::create_directories(first);
    writeCount(first, kStart);
    const auto t0 = Clock::now();
    const pid_t pid = startGame(first, replay);
    ASSERT_GT(pid, 0);
    double writeMs = -1.0;
    std::string after;
    while (Ms(Clock::now() - t0).count() < 120000.0) {
        after = readAll(first / "washedcarsfree.txt");
        if (after != "23\n") {
            writeMs = Ms(Clock::now() - t0).count();
            break;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    killed(pid);
    ASSERT_GT(writeMs, 0.0) << "the game never saved a count; its console: " << readAll(root / "calibrate.err");
    ASSERT_EQ(after, "24\n") << "the real game's finish raised the count by one";
    std::printf("the count write came %.0f ms after the start (at %.0f ms of game time)\n", writeMs, writeAt);

    // 200 kills over up to six lanes at once, each aiming at the write by a staircase: a kill that found the
    // old count aims later next time, one that found the new count earlier; the stride halves at
    // each turn and doubles after four kills on one side (lanes running side by side on a busy
    // machine write later than the lone run did, or earlier when the lone run met a busier moment,
    // so the aim may go anywhere from a twentieth to five times the measured write).
    const std::regex whole("^[0-9]+\n$");
    constexpr int kKills = 200;
    const int kLanes = static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 2u, 6u));
    std::mutex m;
    std::vector<std::string> faults;
    int olds = 0, news = 0;
    std::vector<std::thread> lanes;
    for (int lane = 0; lane < kLanes; ++lane)
        lanes.emplace_back([&, lane] {
            std::mt19937 rng(20260615 + lane);
            const fs::path dir = root / ("lane" + std::to_string(lane));
            fs::create_directories(dir);
            double aim = writeMs, stride = 64.0;
            int side = 0, run = 0;
            for (int k = lane; k < kKills; k += kLanes) {
                // The recorded road needs the recorded count: fewer cars unlock fewer things.
                const int before = kStart;
                writeCount(dir, before);
                const double at = aim + std::uniform_real_distribution<double>(-4.0, 4.0)(rng);
                const auto start = Clock::now();
                const pid_t p = startGame(dir, replay);
                if (p <= 0) {
                    const std::lock_guard lock(m);
                    faults.push_back("kill " + std::to_string(k) + ": cannot start the game");
                    return;
                }
                std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(Ms(at)));
                const bool bySignal = killed(p);
                const std::string text = readAll(dir / "washedcarsfree.txt");
                const std::lock_guard lock(m);
                if (!bySignal) faults.push_back("kill " + std::to_string(k) + ": the game ended by itself");
                if (!std::regex_match(text, whole)) {
                    faults.push_back("kill " + std::to_string(k) + " left '" + text + "'");
                    continue;
                }
                const int now = std::stoi(text);
                if (now == before || now == before + 1) {
                    const int s = now == before ? 1 : -1;
                    (now == before ? olds : news) += 1;
                    if (s != side) {
                        stride = std::max(1.0, stride / 2);
                        run = 0;
                    } else if (++run >= 4) {
                        stride = std::min(512.0, stride * 2);
                        run = 0;
                    }
                    side = s;
                    aim = std::clamp(aim + s * stride, 0.05 * writeMs, 5.0 * writeMs);
                } else {
                    faults.push_back("kill " + std::to_string(k) + ": " + std::to_string(before) + " became " +
                                     std::to_string(now));
                }
            }
        });
    for (auto& t : lanes) t.join();
    for (const auto& f : faults) ADD_FAILURE() << f;
    EXPECT_EQ(olds + news, kKills);
    // The kills fell on both sides of the write, so some landed close to it.
    EXPECT_GE(olds, 10);
    EXPECT_GE(news, 10);
    std::printf("kills: %d found the old count, %d the new one\n", olds, news);
    fs::remove_all(root);
}

}  // namespace
