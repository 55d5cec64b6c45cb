/*
 * Checks an address against a short list of schemes and hands accepted ones to xdg-open in a child
 * process. openUrl() is the gate, so open() is reached from it only with addresses that passed
 * isOpenableUrl(). The desktop opener keeps the pids of its children and collects finished ones at
 * the next open or on destruction, without waiting for any still running.
 */
#include "engine/platform/links.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>

#include "engine/core/log.hpp"

extern char** environ;

namespace eng {

bool isOpenableUrl(const std::string& url) {
    for (unsigned char c : url)
        if (c < 0x21 || c == 0x7f) return false;
    const auto colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme == "mailto") return url.size() > colon + 1;
    if (scheme == "http" || scheme == "https") return url.compare(colon, 3, "://") == 0 && url.size() > colon + 3;
    return false;
}

bool LinkOpener::openUrl(const std::string& url, double nowMs) {
    if (!isOpenableUrl(url)) {
        log("links: refused to open '", url, "'");
        return false;
    }
    return open(url, nowMs);
}

DesktopLinkOpener::~DesktopLinkOpener() { reap(); }

void DesktopLinkOpener::reap() {
    std::erase_if(children_, [](int pid) {
        int status = 0;
        // With WNOHANG the result is 0 while the child runs, which keeps it listed; its pid or an
        // error drops it.
        return ::waitpid(pid, &status, WNOHANG) != 0;
    });
}

bool DesktopLinkOpener::open(const std::string& url, double) {
    reap();
    // argv takes non-const pointers, hence the local copies.
    std::string program = "xdg-open";
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp takes an argument vector: the address is one argument, never shell text.
    const int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        log("links: could not start xdg-open for '", url, "'");
        return false;
    }
    children_.push_back(pid);
    return true;
}

}  // namespace eng
