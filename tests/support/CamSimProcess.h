// Test fixture: runs tools/camsim on free loopback ports with a data set, and talks to its
// control interface. Header-only, plain POSIX.
//
//   CamSimProcess sim;
//   ASSERT_TRUE(sim.start(dataSetPath)) << sim.error();
//   sim.rendezvous();                  // "127.0.0.1:<port>": PPPP server string / OMDESK_P2P_DIRECTORY
//   sim.control("fault ID dropAfterFrames 5");   // one JSON line back
//   sim.stop();                        // also done by the destructor
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

class CamSimProcess {
public:
    CamSimProcess() = default;
    ~CamSimProcess() { stop(); }
    CamSimProcess(const CamSimProcess&) = delete;
    CamSimProcess& operator=(const CamSimProcess&) = delete;

    // The camsim program of this build tree.
    static std::string program() {
        const char* dir = std::getenv("OMD_BINARY_DIR");
        return std::string(dir ? dir : ".") + "/bin/camsim";
    }

    // Writes a data set to a file (for tests that build theirs in code).
    static bool writeFile(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        return bool(out);
    }

    // Starts camsim with the data set; waits for its READY line (only a hung camsim takes 60 s).
    bool start(const std::string& dataSet, const std::vector<std::string>& extraArgs = {}) {
        stop();
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return fail("pipe failed");
        std::vector<std::string> args = {program(), "--data", dataSet};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ < 0) return fail("fork failed");
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        stdout_ = out[0];
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{stdout_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char c;
            if (::read(stdout_, &c, 1) != 1) break;
            if (c != '\n') {
                line.push_back(c);
                continue;
            }
            if (line.rfind("READY ", 0) == 0) {
                rendezvous_ = field(line, "rendezvous=");
                std::string control = field(line, "control=");
                controlPort_ = uint16_t(std::atoi(control.substr(control.rfind(':') + 1).c_str()));
                return !rendezvous_.empty() && controlPort_ != 0 ? true : fail("bad READY line: " + line);
            }
            line.clear();
        }
        stop();
        return fail("camsim did not become ready (" + program() + ")");
    }

    void stop() {
        if (control_ >= 0) {
            ::close(control_);
            control_ = -1;
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            for (int i = 0; i < 100; ++i) {
                if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polls for the exit, at most 5 s
            }
            if (pid_ > 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                pid_ = -1;
            }
        }
        if (stdout_ >= 0) {
            ::close(stdout_);
            stdout_ = -1;
        }
    }

    const std::string& rendezvous() const { return rendezvous_; }
    uint16_t controlPort() const { return controlPort_; }
    const std::string& error() const { return error_; }

    // Sends one control command and returns the reply line (empty on failure).
    std::string control(const std::string& command) {
        if (control_ < 0) {
            control_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(controlPort_);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(control_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::close(control_);
                control_ = -1;
                return {};
            }
        }
        std::string text = command + "\n";
        if (::send(control_, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size())) return {};
        std::string reply;
        char c;
        while (::recv(control_, &c, 1, 0) == 1) {
            if (c == '\n') return reply;
            reply.push_back(c);
        }
        return {};
    }

private:
    static std::string field(const std::string& line, const std::string& name) {
        auto at = line.find(name);
        if (at == std::string::npos) return {};
        at += name.size();
        return line.substr(at, line.find(' ', at) - at);
    }
    bool fail(const std::string& text) {
        error_ = text;
        return false;
    }

    pid_t pid_ = -1;
    int stdout_ = -1;
    int control_ = -1;
    std::string rendezvous_;
    uint16_t controlPort_ = 0;
    std::string error_;
};
