#pragma once
// A Redis broker of the test's own: redis-server on a free loopback port, its files in the
// test's temp folder, nothing saved ("--save '' --appendonly no"). The test ends it (and only
// it), by its process id, when the object goes, and the kernel ends it if the test program dies
// first; kill() ends it the hard way mid-test and start() brings it back on the same port.

#include "orlo_test/temp_dir.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orlo::test {

class RedisServer {
public:
    // `config`: lines of a redis.conf for the server (ACL users, ...), or empty.
    explicit RedisServer(std::vector<std::string> config = {}) : config_(std::move(config)) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = FreePort();
            if (start()) return;
        }
        throw std::runtime_error("redis-server did not start; its log: " + ReadBytes(dir_ / "redis.log"));
    }
    ~RedisServer() { kill(); }
    RedisServer(const RedisServer&) = delete;
    RedisServer& operator=(const RedisServer&) = delete;

    int port() const { return port_; }
    std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }
    bool running() const { return pid_ > 0; }

    // Starts the server on its port; true once it accepts connections (its log says so).
    bool start() {
        if (pid_ > 0) return true;
        const auto log = dir_ / "redis.log";
        std::filesystem::remove(log);
        std::vector<std::string> args{"redis-server"};
        if (!config_.empty()) {
            std::string text;
            for (const std::string& line : config_) text += line + "\n";
            WriteBytes(dir_ / "redis.conf", text);
            args.push_back((dir_ / "redis.conf").string());
        }
        for (const char* a : {"--bind", "127.0.0.1", "--save", "", "--appendonly", "no", "--daemonize", "no"})
            args.emplace_back(a);
        args.insert(args.end(),
                    {"--port", std::to_string(port_), "--dir", dir_.str(), "--logfile", log.string()});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The server goes with the test program even when that dies without ending it (a crash).
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
            execvp("redis-server", argv.data());
            _exit(127);
        }
        pid_ = pid;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (ReadBytes(log).find("Ready to accept connections") != std::string::npos) return true;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {  // it ended: the port was taken
                pid_ = 0;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill();
        return false;
    }

    // Ends the server at once (SIGKILL), as a crash would, and waits for it.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
    }

private:
    static int FreePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t length = sizeof addr;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
            throw std::runtime_error("no free loopback port");
        ::close(fd);
        return ntohs(addr.sin_port);
    }

    TempDir dir_;
    std::vector<std::string> config_;
    int port_ = 0;
    pid_t pid_ = 0;
};

}  // namespace orlo::test
