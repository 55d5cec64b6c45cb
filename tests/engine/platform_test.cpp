/*
 * Checks the link, language and file helpers by calling them directly, apart from any game. The
 * link and language tests are plain tables of input and expected result. The file tests start a
 * harness only for its documents folder, then write and read back through the same folder and
 * name, so each read depends on the writes before it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/files.hpp"
#include "engine/platform/device.hpp"
#include "engine/platform/links.hpp"
#include "support/harness.hpp"

namespace {

struct UrlCase {
    const char* url;
    bool openable;
};

TEST(Links, OnlyWebAndMailAddressesWithoutControlCharactersOpen) {
    // Schemes match in either case but must start the string and be followed by something:
    // "https:" needs its slashes and "mailto:" an address. A plain space is refused along with
    // tab, newline and 0x7f.
    const UrlCase cases[] = {
        {"https://example.com/glimmerbay", true},
        {"HTTP://example.com", true},
        {"mailto:hello@example.com", true},
        {"MailTo:hello@example.com?subject=Hi", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://example.com/a b", false},
        {"https://example.com/\tx", false},
        {"https://example.com/\x7f", false},
        {"https://example.com/\n--help", false},
        {"https:", false},
        {"https:example.com", false},
        {"mailto:", false},
        {"-e https://example.com", false},
        {"", false},
        {"example.com", false},
    };
    for (const auto& c : cases) {
        // A new recorder per row makes the count exactly 1 for an accepted address and 0 for a
        // refused one.
        eng::RecordingLinkOpener rec;
        EXPECT_EQ(rec.openUrl(c.url, 5.0), c.openable) << c.url;
        EXPECT_EQ(rec.opened().size(), c.openable ? 1u : 0u) << c.url;
    }
}

TEST(Device, LanguageIsAShortLowerCaseCode) {
    // Only the part before the first "-" or "_" counts, and it must be two or three letters:
    // "zh-Hans-CN" gives "zh" and "fil" stays, while "e" and "abcd" fall back to "en".
    const std::pair<const char*, const char*> cases[] = {
        {"de", "de"}, {"de-CH", "de"}, {"pt_BR", "pt"}, {"NB", "nb"}, {"zh-Hans-CN", "zh"},
        {"", "en"},   {"../../x", "en"}, {"e", "en"},   {"abcd", "en"}, {"fil", "fil"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(eng::normaliseLanguage(in), out) << in;
}

TEST(Files, AtomicReplaceAndReadBack) {
    support::Harness h;
    const std::string dir = h.documents().string();
    EXPECT_EQ(eng::readTextFile(dir, "count.txt").status, eng::TextFile::Status::Missing);
    ASSERT_TRUE(eng::replaceFileAtomically(dir, "count.txt", "12"));
    // The second write meets an existing file, so reading "13" shows it was replaced, not kept or
    // appended to.
    ASSERT_TRUE(eng::replaceFileAtomically(dir, "count.txt", "13"));
    const eng::TextFile f = eng::readTextFile(dir, "count.txt");
    EXPECT_EQ(f.status, eng::TextFile::Status::Text);
    EXPECT_EQ(f.text, "13");
    // Nothing may stay under this temporary name once the replace has returned true.
    EXPECT_FALSE(std::filesystem::exists(h.documents() / "count.txt.tmp"));
}

TEST(Files, FailedWriteLeavesTheOldFileAndPathsAreRefused) {
    support::Harness h;
    const std::string dir = h.documents().string();
    ASSERT_TRUE(eng::replaceFileAtomically(dir, "count.txt", "7"));
    // A missing folder makes the write fail; it is not created on the way.
    EXPECT_FALSE(eng::replaceFileAtomically(dir + "/no-such-folder", "count.txt", "8"));
    EXPECT_FALSE(eng::replaceFileAtomically(dir, "../escape.txt", "8"));
    EXPECT_FALSE(eng::replaceFileAtomically(dir, "..", "8"));
    EXPECT_EQ(eng::readTextFile(dir, "count.txt").text, "7");
    // Error, not Missing: a name that leaves the folder is refused, which callers can tell apart
    // from a file not yet written.
    EXPECT_EQ(eng::readTextFile(dir, "../count.txt").status, eng::TextFile::Status::Error);
    // A folder standing where the file should be is an error, not an empty text.
    std::filesystem::create_directory(h.documents() / "folder.txt");
    EXPECT_EQ(eng::readTextFile(dir, "folder.txt").status, eng::TextFile::Status::Error);
}

}  // namespace
