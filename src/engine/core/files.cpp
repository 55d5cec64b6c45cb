/*
 * Reads and replaces whole files in a given folder, where both operations pass the name through
 * the same check before building a path. Reading reports its outcome in the returned status, so a
 * missing file stays distinct from a failed one. Writing fills a temporary sibling and renames it
 * into place only once every step has succeeded.
 */
#include "engine/core/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.hpp"

namespace eng {

bool isPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

TextFile readTextFile(const std::string& dir, const std::string& name) {
    TextFile out;
    if (!isPlainFileName(name)) {
        out.status = TextFile::Status::Error;
        out.error = "not a plain file name";
        log("files: refused to read '", name, "': not a plain file name");
        return out;
    }
    const std::string path = dir + "/" + name;
    // A folder (or device) of that name opens as a stream but holds no text.
    std::error_code ec;
    const auto kind = std::filesystem::status(path, ec).type();
    // A failed query is not reported here: it falls through to the open below, whose errno tells a
    // missing file from an unreadable one.
    if (!ec && kind != std::filesystem::file_type::regular) {
        out.status = TextFile::Status::Error;
        out.error = "not a regular file";
        log("files: cannot read '", name, "': not a regular file");
        return out;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT) return out;  // Missing
        out.status = TextFile::Status::Error;
        out.error = std::strerror(errno);
        return out;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    // Only the input stream is tested: an empty file sets failbit on buf, yet still counts as Text
    // with empty text.
    if (in.bad()) {
        out.status = TextFile::Status::Error;
        out.error = "read failed";
        return out;
    }
    out.status = TextFile::Status::Text;
    out.text = buf.str();
    return out;
}

bool replaceFileAtomically(const std::string& dir, const std::string& name, const std::string& text) {
    if (!isPlainFileName(name)) {
        log("files: refused to write '", name, "': not a plain file name");
        return false;
    }
    const std::string path = dir + "/" + name;
    // Same folder, hence same filesystem, which rename needs.
    const std::string tmp = path + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        log("files: cannot write ", tmp, ": ", std::strerror(errno));
        return false;
    }
    std::size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        // A write may be short: if 4 of 10 bytes go out, the next call starts at offset 4 and asks
        // for 6.
        done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, or a crash could leave the final name on incomplete data.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        log("files: cannot replace ", path, ": ", std::strerror(errno));
        std::remove(tmp.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace eng
