// The count file under kills: a child process runs the game's finish on the count file (the
// count raised by one car, then saved) over and over, and is killed with SIGKILL at a random
// moment, 200 times. After every kill the file holds one whole count followed by "\n", never
// empty and never below the count seen after the kill before.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "engine/core/files.hpp"
#include "game/shell/gamestate.hpp"
#include "game/washbay/countfile.hpp"
#include "support/harness.hpp"

namespace {

constexpr const char* kChildDir = "GLIMMERBAY_KILL_CHILD_DIR";

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The child's side: started by the test below with the folder in the environment. It takes the
// count from the file as a wash scene's entry does, then finishes car after car until killed.
TEST(CountFileKill, Child) {
    const char* dir = std::getenv(kChildDir);
    if (!dir) GTEST_SKIP() << "runs only as the kill test's child";
    support::Harness h;
    game::Game g(h.engine());
    game::CountFile file(g);
    file.dir = dir;
    file.path = file.dir + "/" + game::countfilename;
    file.savefile = eng::readTextFile(file.dir, game::countfilename);
    file.IOfunction();
    // Tell the parent the loop runs.
    std::ofstream(std::filesystem::path(dir) / "ready").put('1');
    for (;;) {
        g.state.completedcars = game::addwashedcar(g.state.completedcars);
        file.savecarcount();
    }
}

TEST(CountFileKill, TwoHundredKillsLeaveTheOldOrTheNewCount) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("glimmerbay_kill_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / game::countfilename) << "23\n";
    std::mt19937 rng(20260615);
    const std::regex whole("^[0-9]+\n$");
    int last = 23;
    int grew = 0;
    for (int kill = 0; kill < 200; ++kill) {
        std::filesystem::remove(dir / "ready");
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::setenv(kChildDir, dir.c_str(), 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
            ::execl("/proc/self/exe", "countfile_kill_child", "--gtest_filter=CountFileKill.Child", "--gtest_brief=1",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Until the child's loop runs (or it died), then a random moment inside its writes.
        for (int i = 0; i < 2000 && !std::filesystem::exists(dir / "ready"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself, kill " << kill;
        const std::string text = readAll(dir / game::countfilename);
        ASSERT_TRUE(std::regex_match(text, whole)) << "kill " << kill << " left '" << text << "'";
        const int now = std::stoi(text);
        ASSERT_GE(now, last) << "kill " << kill << " lowered the count";
        if (now > last) ++grew;
        last = now;
    }
    // The kills landed while cars were being counted, not before.
    EXPECT_GT(grew, 100);
    std::filesystem::remove_all(dir);
}

}  // namespace
