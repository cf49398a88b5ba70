/*
 * Runs an HTTP server on a thread of its own, which stores each POST to one fixed path and then
 * answers it with the current status. The upload list and the hold flag share one mutex, while the
 * status and the in-flight counters are atomics, so a test can change or read them while handlers
 * run. A test that wants answers held calls Hold before the upload is sent and Release afterwards.
 * For the opposite case, a free function gives the same path on a port that refuses connections.
 */
#pragma once
// A loopback error-collection endpoint for the crash logger's tests: it records every upload
// (body and Content-Type, in arrival order), answers with a status the test sets, can hold its
// answers until released, and counts how many uploads were in flight at once.

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"

namespace diagtest {

class ErrorEndpoint {
  public:
    struct Upload {
        std::string body;
        std::string contentType;
        // Keeps its default value when the body does not parse; body still has the raw text.
        base::Json json;
    };

    ErrorEndpoint() {
        server_.Post("/updaty2/qv/saverror2.php", [this](const httplib::Request& req,
                                                         httplib::Response& res) {
            const int now = ++inFlight_;
            // Raises the maximum without a lock. A failed exchange reloads seen, which ends the
            // loop once another handler has stored as much. With a maximum of 1 and now at 2, the
            // first exchange stores 2 but leaves seen at 1; the next one fails, loads 2 and the
            // loop ends.
            for (int seen = maxInFlight_.load(); now > seen;)
                maxInFlight_.compare_exchange_weak(seen, now);
            {
                std::unique_lock lock(mutex_);
                Upload u;
                u.body = req.body;
                u.contentType = req.get_header_value("Content-Type");
                auto parsed = base::ParseJson(req.body);
                if (parsed) u.json = parsed.value;
                // Stored before the wait, so Count already includes an upload whose answer is
                // held. The wait gives up the mutex, so other handlers and the readers can go on
                // meanwhile.
                uploads_.push_back(std::move(u));
                // Bounded, so a test that forgets to release cannot hang.
                released_.wait_for(lock, std::chrono::seconds(10), [this] { return !hold_; });
            }
            // Read after the wait, so a status set during a hold applies to the held answers too.
            res.status = status_.load();
            res.set_content("saved", "text/plain");
            --inFlight_;
        });
        // Binding before the thread starts makes the port known to Url, and a failure throws while
        // there is no thread to join.
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot listen on loopback");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 1000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ErrorEndpoint() {
        // Comes first, since a handler still waiting on the hold would delay the join until its
        // wait runs out.
        Release();
        server_.stop();
        thread_.join();
    }

    std::string Url() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/updaty2/qv/saverror2.php";
    }
    void SetStatus(int status) { status_ = status; }
    void Hold() {
        std::lock_guard lock(mutex_);
        hold_ = true;
    }
    void Release() {
        {
            // Changed under the mutex, so a handler between testing the flag and going to sleep
            // cannot miss the wake-up.
            std::lock_guard lock(mutex_);
            hold_ = false;
        }
        released_.notify_all();
    }
    std::vector<Upload> Uploads() const {
        std::lock_guard lock(mutex_);
        return uploads_;
    }
    std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return uploads_.size();
    }
    int MaxInFlight() const { return maxInFlight_.load(); }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool hold_ = false;
    std::vector<Upload> uploads_;
    std::atomic<int> status_{200};
    std::atomic<int> inFlight_{0};
    std::atomic<int> maxInFlight_{0};
};

// A port nothing listens on: bound without listening, and closed again.
inline std::string RefusingUrl() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in addr is still 0, which lets the system pick a free one; getsockname then reads
    // back which it was.
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("cannot find a free loopback port");
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/updaty2/qv/saverror2.php";
}

}  // namespace diagtest
