/*
 * Starts the server program with fork and exec, ties pipes to its standard input and output, and
 * reads that output until the line "ready". The constructor returns only after that line, so the
 * accessors are plain lookups in a map that no longer changes. The input pipe carries no data:
 * holding it open keeps the child running, and the destructor closes it before it signals and
 * reaps the child.
 */
#pragma once
// Runs brakmor-devserver as a child process and reads the service lines it prints.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace devserver {

// brakmor-devserver as a child process, for the programs that test or measure against it (the
// tests and the benchmarks; they define BRAKMOR_BINARY_DIR). It is stopped (SIGTERM, then SIGKILL)
// on destruction and also ends by itself when this process goes, since its standard input closes.
class DevServerProcess {
  public:
    explicit DevServerProcess(std::vector<std::string> args = {}) {
        const std::string exe = std::string(BRAKMOR_BINARY_DIR) + "/bin/brakmor-devserver";
        args.insert(args.begin(), {exe, "--exit-on-eof"});
        int out[2], in[2];
        // Close-on-exec keeps the original pipe ends out of the new program; only the dup2 copies
        // survive. Otherwise the child would hold a write end of its own input and never see it
        // close.
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        // Points into the strings of args, which must not change before execv. Built before the
        // fork, so the child has nothing to allocate.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        // execv returns only on failure; the child then exits with 127, its output closes and
        // ReadServiceLines throws.
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(in[0]);
        out_ = out[0];
        in_ = in[1];
        ReadServiceLines();
    }
    ~DevServerProcess() {
        if (in_ >= 0) ::close(in_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            // Allows about two seconds for a normal exit. Setting pid_ to -1 once the child is
            // reaped keeps SIGKILL from going to a reused process id.
            for (int i = 0; i < 2000; ++i) {
                if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (pid_ > 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
        if (out_ >= 0) ::close(out_);
    }
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    // "gateway", "game-gateway", "control" (URLs) and "game" ("host:port").
    const std::string& Service(const std::string& name) const {
        auto it = services_.find(name);
        if (it == services_.end())
            throw std::runtime_error("devserver printed no \"" + name + "\" line");
        return it->second;
    }
    std::string Gateway() const { return Service("gateway"); }
    std::string GameGateway() const { return Service("game-gateway"); }
    std::string Control() const { return Service("control"); }
    std::string GameHost() const {
        const std::string& hp = Service("game");
        // Splits at the last colon, as an IPv6 host has its own: "[::1]:7000" gives "[::1]", then
        // "::1" without brackets.
        std::string host = hp.substr(0, hp.rfind(':'));
        if (host.size() > 1 && host.front() == '[') host = host.substr(1, host.size() - 2);
        return host;
    }
    int GamePort() const {
        const std::string& hp = Service("game");
        return std::stoi(hp.substr(hp.rfind(':') + 1));
    }
    const std::map<std::string, std::string>& Services() const { return services_; }

  private:
    void ReadServiceLines() {
        std::string pending;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{out_, POLLIN, 0};
            // The short wait lets the 20-second limit be checked again while the child is silent.
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[512];
            const ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0) break;
            pending.append(buf, static_cast<std::size_t>(n));
            std::size_t nl;
            // One read may hold several lines or end inside one; the unfinished rest stays in
            // pending.
            while ((nl = pending.find('\n')) != std::string::npos) {
                std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                if (line == "ready") return;
                const auto sp = line.find(' ');
                // Splits at the first space; a line without one is ignored.
                if (sp != std::string::npos) services_[line.substr(0, sp)] = line.substr(sp + 1);
            }
        }
        throw std::runtime_error("brakmor-devserver did not get ready");
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int in_ = -1;
    std::map<std::string, std::string> services_;
};

}  // namespace devserver
