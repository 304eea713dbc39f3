#pragma once
// Opens web and mail addresses on the desktop. Only http, https and mailto
// addresses are opened; any other scheme is refused. Every accepted address
// is recorded (tests read them). With spawning on (the desktop host), the
// address is handed to xdg-open as one argument of a spawned process, never
// through a shell; headless runs only record.
#include <string>
#include <vector>

namespace ui {

class UrlOpener {
public:
    static UrlOpener& shared();

    // NO for an empty address, a scheme other than http, https or mailto
    // (case-insensitive), or an address holding control characters.
    static bool isAllowed(const std::string& url);

    bool open(const std::string& url);
    const std::vector<std::string>& opened() const { return opened_; }

    void setSpawnsProcess(bool spawn) { spawn_ = spawn; }
    bool spawnsProcess() const { return spawn_; }

    void resetForTests();

private:
    UrlOpener() = default;
    std::vector<std::string> opened_;
    bool spawn_ = false;
};

} // namespace ui
