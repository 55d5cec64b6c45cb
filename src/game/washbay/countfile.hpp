#pragma once
// The washed-car count file `countfile`: "washedcarsfree.txt" in the documents folder, holding
// the count in decimal digits and one "\n". It is the only thing the game keeps between runs.
//
// Both wash scenes run entry() in show "will" before their loadstuff; only the main wash's
// finish writes it again (savecarcount). The rules that keep the count safe:
//   - reading takes the leading decimal digits after leading white space and ignores the rest;
//     a sign, a fraction or no digits at all is "no number"; values clamp to 0 .. kMaxCount;
//   - a read never lowers the count in memory (a save that failed earlier this run stays won);
//   - the file is created only when it does not exist; a file that exists but cannot be read is
//     left alone; a file with no number, a clamped value or a value below the count in memory is
//     rewritten with the count in memory;
//   - every write goes to a temporary file beside it that is then renamed over it, so a kill at
//     any instant leaves the old or the new content; a failed write keeps the count in memory,
//     logs one line and returns false, which the scenes ignore.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/files.hpp"

namespace game {

class Game;

inline constexpr const char* countfilename = "washedcarsfree.txt";
inline constexpr int kMaxCount = 1000000;

// The leading count of a file's text, or nullopt when it holds no number at its start.
// `clamped` tells that the digits stood for more than kMaxCount.
struct CountText {
    std::optional<int> value;
    bool clamped = false;
};
CountText parsecount(std::string_view text);

// completedcars + 1, saturating at kMaxCount (the finish's raise).
int addwashedcar(int completedcars);

// What the count drives on the podium: the glass rises 4 units per car, up to 50 cars (a count
// below 0 counts as 0).
double carfilloffset(int completedcars);

// The file system the count file goes through; tests put failures in here.
struct CountFileOps {
    std::function<eng::TextFile(const std::string& dir, const std::string& name)> read;
    std::function<bool(const std::string& dir, const std::string& name, const std::string& text)> replace;
    static CountFileOps real();
};

// One wash scene's view of the file: its `path` and `savefile` (the entry's read attempt).
class CountFile {
  public:
    explicit CountFile(Game& game, CountFileOps ops = CountFileOps::real());

    // Show "will", before loadstuff: sets path, reads the file into savefile, runs IOfunction.
    bool entry();
    // Takes the count from savefile into state.completedcars, or creates or heals the file with
    // the count in memory. True when the file now holds the count in memory (or more).
    bool IOfunction();
    // The main wash's finish (after completedcars was raised): rewrites the file. True when
    // written.
    bool savecarcount();

    // The folder and file the entry chose.
    std::string dir;
    std::string path;
    eng::TextFile savefile;

  private:
    bool write(const char* why);
    Game& game_;
    CountFileOps ops_;
};

}  // namespace game
