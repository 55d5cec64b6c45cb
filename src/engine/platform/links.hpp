#pragma once
// Opening links outside the game. Only http, https and mailto addresses (any case of the scheme)
// with no control characters or spaces are accepted; everything else is refused and logged.
#include <string>
#include <vector>

namespace eng {

// True for an address the game may hand to the system.
bool isOpenableUrl(const std::string& url);

class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // Validates, then opens; false when refused or the opener could not start.
    bool openUrl(const std::string& url, double nowMs);

protected:
    virtual bool open(const std::string& url, double nowMs) = 0;
};

// Desktop: the desktop opener (xdg-open) with an argument vector, never a shell; detached, its
// result ignored.
class DesktopLinkOpener : public LinkOpener {
public:
    ~DesktopLinkOpener() override;

protected:
    bool open(const std::string& url, double nowMs) override;

private:
    void reap();
    std::vector<int> children_;
};

// Headless: records every accepted link with the time it was opened.
class RecordingLinkOpener : public LinkOpener {
public:
    struct Opened {
        double timeMs;
        std::string url;
    };
    const std::vector<Opened>& opened() const { return opened_; }

protected:
    bool open(const std::string& url, double nowMs) override {
        opened_.push_back({nowMs, url});
        return true;
    }

private:
    std::vector<Opened> opened_;
};

}  // namespace eng
