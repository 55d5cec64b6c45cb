#pragma once
// Small whole-file reads and atomic replacements in one folder (the documents folder).
// Names are plain file names: a name with a path separator or ".." is refused, so a stored or
// outside value can never reach a file elsewhere.
#include <string>

namespace eng {

struct TextFile {
    enum class Status { Missing, Error, Text } status = Status::Missing;
    std::string text;
    std::string error;  // why, when status is Error
};

// True for a plain file name: not empty, no '/', '\\', NUL, and not "." or "..".
bool isPlainFileName(const std::string& name);

TextFile readTextFile(const std::string& dir, const std::string& name);

// Writes "<name>.tmp" beside the file, flushes it to disk and renames it over the file, so a
// crash mid-write leaves either the old or the new contents. Returns false (and logs) on failure,
// leaving the old file untouched.
bool replaceFileAtomically(const std::string& dir, const std::string& name, const std::string& text);

}  // namespace eng
