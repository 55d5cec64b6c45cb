// The washed-car count file: what each content reads as and whether it is rewritten, the first
// launch, leaving a wash early, kills during a save and failing storage.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "washscene_fixture.hpp"

namespace {

using washtest::WashFixture;

class CountFileTest : public WashFixture {
  protected:
    void SetUp() override { boot(); }
};

TEST_F(CountFileTest, ContentsTable) {
    struct Case {
        std::string content;
        int inMemory;      // the count in memory before the entry
        int count;         // completedcars after the entry
        std::string file;  // the file's bytes after the entry
    };
    const std::string blob("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\xff\xfe", 18);
    const Case cases[] = {
        {"7\n", 0, 7, "7\n"},
        {"  7\n", 0, 7, "  7\n"},
        {"7abc", 0, 7, "7abc"},
        {"7\n8\n", 0, 7, "7\n8\n"},
        {"\r\n12", 0, 12, "\r\n12"},
        {"3.7", 0, 3, "3.7"},
        {"1e3", 0, 1, "1e3"},
        {"", 0, 0, "0\n"},
        {"  \n", 0, 0, "0\n"},
        {"abc", 0, 0, "0\n"},
        {"-5", 0, 0, "0\n"},
        {"+5", 0, 0, "0\n"},
        {blob, 0, 0, "0\n"},
        {"\xEF\xBB\xBF" "9\n", 0, 0, "0\n"},
        {"99999999999999999999", 0, 1000000, "1000000\n"},
        {"1000000\n", 0, 1000000, "1000000\n"},
        // A damaged file never costs the washes of this run.
        {"abc", 4, 4, "4\n"},
        // A read never lowers the count in memory; the stale file catches up.
        {"3\n", 5, 5, "5\n"},
        {"9\n", 5, 9, "9\n"},
    };
    for (const Case& c : cases) {
        writecount(c.content);
        game().state.completedcars = c.inMemory;
        game::CountFile f(game());
        f.entry();
        EXPECT_EQ(game().state.completedcars, c.count) << "content '" << c.content << "'";
        EXPECT_EQ(countbytes(), c.file) << "content '" << c.content << "'";
    }
}

TEST_F(CountFileTest, FirstLaunchCreatesZeroAndTheFinishWritesOne) {
    ASSERT_FALSE(std::filesystem::exists(countpath()));
    enter("prewash");
    EXPECT_EQ(countbytes(), "0\n");
    EXPECT_EQ(game().state.completedcars, 0);
    enter("mainwash");
    EXPECT_EQ(game().state.completedcars, 0);
    // The finish: raise, then save at once.
    game().state.completedcars = game::addwashedcar(game().state.completedcars);
    EXPECT_TRUE(scene()->countfile().savecarcount());
    EXPECT_EQ(countbytes(), "1\n");
    EXPECT_EQ(game::carfilloffset(game().state.completedcars), 4.0);
    EXPECT_FALSE(std::filesystem::exists(countpath().string() + ".tmp"));
}

TEST_F(CountFileTest, CountsAboveFiftyKeepRisingAndTheRaiseSaturates) {
    writecount("50\n");
    enter("mainwash");
    for (const char* want : {"51\n", "52\n"}) {
        game().state.completedcars = game::addwashedcar(game().state.completedcars);
        scene()->countfile().savecarcount();
        EXPECT_EQ(countbytes(), want);
    }
    EXPECT_EQ(game::addwashedcar(1000000), 1000000);
    // The glass stays capped at 50 cars.
    for (auto [count, offset] : {std::pair{49, 196.0}, {50, 200.0}, {52, 200.0}, {0, 0.0}, {-4, 0.0}})
        EXPECT_EQ(game::carfilloffset(count), offset) << count;
    EXPECT_EQ(game::addwashedcar(-3), 1);
}

TEST_F(CountFileTest, BackFromEitherWashSceneLeavesTheFileByteForByte) {
    for (const std::string content : {"12\n", "  7 cars\n"}) {
        for (const char* name : {"prewash", "mainwash"}) {
            writecount(content);
            game().state.completedcars = 0;  // as at launch
            const auto before = std::filesystem::last_write_time(countpath());
            enter(name);
            h_->advance(500);
            pressBack();
            EXPECT_EQ(countbytes(), content) << name;
            EXPECT_EQ(std::filesystem::last_write_time(countpath()), before) << name;
        }
    }
}

TEST_F(CountFileTest, AFileDeletedMidRunIsWrittenAgainWithTheCountInMemory) {
    writecount("6\n");
    enter("prewash");
    std::filesystem::remove(countpath());
    enter("mainwash");
    EXPECT_EQ(countbytes(), "6\n");
    EXPECT_EQ(game().state.completedcars, 6);
}

TEST_F(CountFileTest, AStrayTemporaryFileOfAnInterruptedSaveIsIgnored) {
    // A kill after the temporary file was written but before the rename.
    writecount("8\n");
    std::ofstream(countpath().string() + ".tmp", std::ios::binary) << "9";
    game::CountFile f(game());
    f.entry();
    EXPECT_EQ(game().state.completedcars, 8);
    EXPECT_EQ(countbytes(), "8\n");
    // The next save replaces the leftover and the file.
    game().state.completedcars = 9;
    EXPECT_TRUE(f.savecarcount());
    EXPECT_EQ(countbytes(), "9\n");
}

TEST_F(CountFileTest, AKillAtAnyInstantOfASaveLeavesTheOldOrTheNewCount) {
    writecount("100\n");
    for (int round = 0; round < 40; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves 101, 102, ... as fast as it can until it is killed.
            game::CountFile f(game());
            f.entry();
            for (;;) {
                game().state.completedcars = game::addwashedcar(game().state.completedcars);
                f.savecarcount();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100 + 37 * round * round));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const std::string bytes = countbytes();
        ASSERT_GE(bytes.size(), 2u) << "round " << round;
        EXPECT_EQ(bytes.back(), '\n') << "round " << round;
        const game::CountText t = game::parsecount(bytes);
        ASSERT_TRUE(t.value.has_value()) << "'" << bytes << "'";
        EXPECT_EQ(std::to_string(*t.value) + "\n", bytes);
        EXPECT_GE(*t.value, 100);
    }
}

TEST_F(CountFileTest, FailingStorageLetsTheWashGoOnWithTheCountInMemory) {
    int writes = 0;
    game::CountFileOps refusing = game::CountFileOps::real();
    refusing.replace = [&](const std::string&, const std::string&, const std::string&) {
        ++writes;
        return false;
    };
    // A read-only or missing documents folder: the file cannot be created.
    {
        game().state.completedcars = 3;
        game::CountFile f(game(), refusing);
        const std::size_t lines = h_->logLines().size();
        EXPECT_FALSE(f.entry());
        EXPECT_EQ(game().state.completedcars, 3);
        EXPECT_EQ(h_->logLines().size(), lines + 1);
        // The finish raises and the failed save keeps the raise in memory.
        game().state.completedcars = game::addwashedcar(game().state.completedcars);
        EXPECT_FALSE(f.savecarcount());
        EXPECT_EQ(game().state.completedcars, 4);
        EXPECT_EQ(writes, 2);
    }
    // The next wash entry with working storage reads the older file and keeps the 4.
    writecount("3\n");
    game::CountFile ok(game());
    EXPECT_TRUE(ok.entry());
    EXPECT_EQ(game().state.completedcars, 4);
    EXPECT_EQ(countbytes(), "4\n");
}

TEST_F(CountFileTest, AFileThatCannotBeReadNowIsLeftAlone) {
    writecount("21\n");
    game::CountFileOps flaky = game::CountFileOps::real();
    int writes = 0;
    flaky.read = [](const std::string&, const std::string&) {
        return eng::TextFile{.status = eng::TextFile::Status::Error, .text = {}, .error = "Permission denied"};
    };
    flaky.replace = [&](const std::string&, const std::string&, const std::string&) { return ++writes, true; };
    game().state.completedcars = 0;
    game::CountFile f(game(), flaky);
    EXPECT_FALSE(f.entry());
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(countbytes(), "21\n");
    EXPECT_EQ(game().state.completedcars, 0);
    EXPECT_TRUE(h_->logged("cannot read"));
}

TEST_F(CountFileTest, ADirectoryInThePlaceOfTheFileBreaksNothing) {
    std::filesystem::create_directory(countpath());
    game().state.completedcars = 2;
    enter("prewash");
    EXPECT_EQ(game().state.completedcars, 2);
    EXPECT_TRUE(std::filesystem::is_directory(countpath()));
}

}  // namespace
