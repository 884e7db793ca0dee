#pragma once
// A private virtual X server (Xvfb) for tests, benchmarks and headless runs: it picks a free
// display number itself, accepts local connections only and ends with this object.

#include "orlo/platform/process.h"

#include <chrono>
#include <memory>
#include <string>

namespace orlo {

class XvfbServer {
public:
    struct Options {
        int width = 1920;
        int height = 1080;
        int depth = 24;
        std::chrono::milliseconds startTimeout{15000};
    };

    // True when an Xvfb program is on PATH.
    static bool Available();

    // Starts a server and waits until it accepts connections; null (with `error` filled when
    // given) when it cannot be started.
    static std::unique_ptr<XvfbServer> Start(const Options& options, std::string* error = nullptr);
    static std::unique_ptr<XvfbServer> Start() { return Start(Options{}); }

    ~XvfbServer();  // ends the server and waits for it
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return display_; }  // ":N"
    ProcessId pid() const { return pid_; }

private:
    XvfbServer(ProcessId pid, std::string display) : pid_(pid), display_(std::move(display)) {}
    ProcessId pid_;
    std::string display_;
};

}  // namespace orlo
