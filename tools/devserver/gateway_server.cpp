/*
 * Serves the development HTTP or HTTPS endpoints through cpp-httplib and bends their answers
 * according to the fault switches. The constructor wires each route to a handler in Impl, Start
 * binds the port and runs the listener on its own thread, and Stop ends both. Handlers run on the
 * library's worker threads, so the logs and the context they share sit behind one mutex, while the
 * update content and signing key are atomic pointers. The gateway and update handlers log a
 * request before anything can delay or fail it; its status is filled in after the answer has been
 * written.
 */
#include "gateway_server.h"

#include <cerrno>
#include <cstring>

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "base/base64.h"
#include "base/json.h"
#include "update/update_signature.h"

namespace devserver {

// Everything the handlers touch lives here, and they hold a plain pointer to it, so it must stay
// in place until the listener thread has been joined.
struct GatewayServer::Impl {
    DevFaults& faults;
    PushFn push;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    std::atomic<bool> stopping{false};
    // Guards context, requests and errors. Handlers hold it for short copies, appends and dumps,
    // not while they nap or build an answer.
    std::mutex mutex;
    GatewayContext context;
    base::Json requests = base::Json::array();
    base::Json errors = base::Json::array();
    // Not owned. Each handler loads the pointer once and works with that copy, so a change during
    // a request cannot mix two contents in one answer.
    std::atomic<const UpdateContent*> update{nullptr};
    std::atomic<const base::Ed25519PrivateKey*> signingKey{nullptr};

    Impl(DevFaults& f, PushFn p) : faults(f), push(std::move(p)) {}

    // Sleeps in 5 ms slices and looks at stopping between them, so a long delay or hold does not
    // keep Stop waiting for a busy worker thread.
    void Nap(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stopping && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    void Record(const httplib::Request& req) {
        base::Json r = base::Json::object();
        r["method"] = req.method;
        r["path"] = req.path;
        r["contentType"] = req.get_header_value("Content-Type");
        r["contentLength"] = req.get_header_value("Content-Length");
        r["range"] = req.get_header_value("Range");
        r["body"] = req.body;
        // The index and the append share one lock. If the size were read outside it, two threads
        // could take the same index and stamp their status on one entry.
        std::lock_guard lock(mutex);
        Answering() = requests.size();
        requests.push_back(std::move(r));
    }

    // The entry of the request this thread is answering; a connection's requests are answered
    // on one thread, one after the other.
    static std::size_t& Answering() {
        // Each worker thread has its own slot, so Record can leave the index for Answered without
        // passing it through the library.
        thread_local std::size_t entry = kNoEntry;
        return entry;
    }
    static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

    // Runs once the answer has gone out, or broken off: the entry gets the answer's status, so
    // a test that sees it knows the answer was made under the switches set before.
    void Answered(const httplib::Response& res) {
        const std::size_t entry = Answering();
        // Cleared on use, so a later answer on this thread cannot overwrite the status of an entry
        // already finished.
        Answering() = kNoEntry;
        if (entry == kNoEntry) return;
        std::lock_guard lock(mutex);
        if (entry < requests.size()) requests[entry]["status"] = res.status;
    }

    // The order of the switches matters: the delay comes first and still leads to a regular
    // answer, while a hold ends the request with a 504 and skips the answer kind and status
    // switches. With a delay of 100 and a hold of 500 the client waits about 600 ms for the 504.
    // The entry is visible without a status during that time.
    void Gateway(const httplib::Request& req, httplib::Response& res) {
        Record(req);
        if (const int delay = faults.delayMs.load(); delay > 0) Nap(delay);
        if (const int hold = faults.holdMs.load(); hold > 0) {
            Nap(hold);
            res.status = 504;
            res.set_content(GatewayAnswers::Error(2, "held past the client's patience"),
                            "application/json");
            return;
        }
        GatewayContext ctx;
        {
            // Copied out so that Answer works on a stable context and SetContext is not blocked
            // while the answer is built.
            std::lock_guard lock(mutex);
            ctx = context;
        }
        std::string body;
        switch (static_cast<AnswerKind>(faults.answerKind.load())) {
            case AnswerKind::Normal:
                body = GatewayAnswers::Answer(req.body, ctx);
                break;
            case AnswerKind::Garbage:
                body = "<html>502 Bad Gateway</html>";
                break;
            case AnswerKind::WrongShape:
                body = R"({"errorcode":"zero","result":[1,2,3]})";
                break;
            case AnswerKind::BadUtf8:
                // Still JSON in outline, but not valid UTF-8: 0xC3 must be followed by a
                // continuation byte, which 0x28 is not, and 0xFF and 0xFE do not occur in UTF-8 at
                // all.
                body = "{\"errorcode\":0,\"result\":{\"errormsg\":\"\xC3\x28\xFF\xFE\"}}";
                break;
            case AnswerKind::Huge:
                body.assign(static_cast<std::size_t>(faults.hugeBytes.load()), ' ');
                break;
        }
        // Zero means no override and leaves the status to the library. The body is kept either
        // way, so a 500 can carry a regular answer.
        if (const int status = faults.httpStatus.load(); status != 0) res.status = status;
        res.set_content(std::move(body), "application/json; charset=utf-8");
    }

    // Switches are applied one at a time, so those set before a refused one stay in force although
    // the answer is 400. With no parameters it just reports the current state.
    void Control(const httplib::Request& req, httplib::Response& res) {
        for (const auto& [name, value] : req.params) {
            std::string error;
            if (!faults.Apply(name, value, &error)) {
                res.status = 400;
                res.set_content(error + "\n", "text/plain");
                return;
            }
        }
        res.set_content(faults.Describe() + "\n", "application/json");
    }

    // The base address of this server as the client reached it.
    static std::string Origin(const httplib::Request& req, bool tls) {
        // Taken from the client's own Host header, so package links work under whatever name or
        // port the client used, also when the OS chose the port.
        return std::string(tls ? "https://" : "http://") + req.get_header_value("Host");
    }

    void ClientVersion(const httplib::Request& req, httplib::Response& res) {
        Record(req);
        const UpdateContent* content = update.load();
        // Missing content is tested before the status switch, so without content the answer is 404
        // whatever the switch says.
        if (!content) {
            res.status = 404;
            return;
        }
        if (const int status = faults.clientVersionStatus.load(); status != 0) {
            res.status = status;
            res.set_content("client version switched off", "text/plain");
            return;
        }
        res.set_content(content->ClientVersionAnswer(faults), "application/json");
    }

    void Query(const httplib::Request& req, httplib::Response& res, bool tls) {
        Record(req);
        const UpdateContent* content = update.load();
        if (!content) {
            res.status = 404;
            return;
        }
        if (const int status = faults.queryStatus.load(); status != 0) {
            res.status = status;
            res.set_content("update query switched off", "text/plain");
            return;
        }
        // A missing resversion counts as 1, but text that does not start with a number becomes 0
        // through atoi.
        const int resversion =
            req.has_param("resversion") ? std::atoi(req.get_param_value("resversion").c_str()) : 1;
        std::string error;
        auto answer = content->QueryAnswer(resversion, Origin(req, tls) + "/update/packages/",
                                           faults, &error);
        if (!answer) {
            res.status = 500;
            res.set_content(error + "\n", "text/plain");
            return;
        }
        // Signing has to come before the move below: it reads the finished bytes and may also
        // change them.
        if (const base::Ed25519PrivateKey* key = signingKey.load()) Sign(*key, *answer, res);
        res.set_content(std::move(*answer), "application/json");
    }

    // The answer's signature header, or a broken one when the switch says so.
    void Sign(const base::Ed25519PrivateKey& key, std::string& answer, httplib::Response& res) {
        const auto kind = static_cast<SignatureKind>(faults.signature.load());
        if (kind == SignatureKind::Missing) return;
        // The bad signature is a real one made over the answer plus a space. It has the right form
        // and length, so a client must verify it against the body to notice.
        const std::string signedBytes = kind == SignatureKind::Bad ? answer + " " : answer;
        // The header is made from the untouched answer; for the tampered kind the body is changed
        // only afterwards. An answer signed with resversion 12 goes out saying 13.
        res.set_header(shell::UpdateSignature::kHeader,
                       base::Base64Encode(key.Sign(base::AsBytes(signedBytes))));
        if (kind != SignatureKind::Tampered) return;
        // What a man in the middle would do: announce a newer version than was signed.
        auto parsed = base::ParseJson(answer);
        base::Json* current = parsed && parsed.value.is_object() && parsed.value.contains("current")
                                  ? &parsed.value["current"]
                                  : nullptr;
        if (current && current->is_object() && current->contains("resversion") &&
            (*current)["resversion"].is_number_integer()) {
            (*current)["resversion"] = (*current)["resversion"].get<int>() + 1;
            answer = base::DumpJson(parsed.value);
        } else {
            // Without an integer to raise, an extra space still makes the body differ from the
            // signed bytes while JSON parsers read it as before.
            answer += " ";
        }
    }

    // Package files go out through a chunked provider so that the status, Content-Range and the
    // exact body bytes are ours (the library's own range handling would answer for us).
    void Package(const httplib::Request& req, httplib::Response& res) {
        Record(req);
        const UpdateContent* content = update.load();
        auto path = content ? content->PackagePath(req.matches[1].str()) : std::nullopt;
        // The swap applies only when the requested name was found, so an unknown name still gets
        // 404. A swap to a name that is not found ends in 404 as well.
        if (const std::string swap = faults.SwapPackage(); path && !swap.empty())
            path = content->PackagePath(swap);
        if (!path) {
            res.status = 404;
            res.set_content("no such package\n", "text/plain");
            return;
        }
        if (const int status = faults.packageStatus.load(); status != 0) {
            res.status = status;
            res.set_content("package files switched off", "text/plain");
            return;
        }
        std::error_code ec;
        const std::uint64_t size = std::filesystem::file_size(*path, ec);
        // Both ends are inclusive, as in Content-Range. An empty file would underflow in size - 1,
        // so last stays 0 and length is set to 0 separately below.
        std::uint64_t first = 0, last = size ? size - 1 : 0;
        res.status = 200;
        const auto range = req.has_header("Range")
                               ? UpdateContent::ParseRange(req.get_header_value("Range"))
                               : std::nullopt;
        // A missing header, one that ParseRange rejects, or the ignoreRange switch leaves status
        // 200 and the whole file.
        if (range && !faults.ignoreRange.load()) {
            // A start equal to size is already past the last byte. For an empty file this refuses
            // every range.
            if (range->first >= size) {
                res.status = 416;
                res.set_header("Content-Range", "bytes */" + std::to_string(size));
                res.set_content("", "text/plain");
                return;
            }
            first = range->first;
            // A range may reach past the end and is clipped. With size 1000, first 900 and last
            // 1999, last becomes 999, the header reads "bytes 900-999/1000" and length is 100.
            // Without a last the range runs to the end of the file.
            if (range->last) last = std::min(*range->last, size - 1);
            res.status = 206;
            res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                std::to_string(last) + "/" + std::to_string(size));
        }
        res.set_header("Accept-Ranges", "bytes");
        const std::uint64_t length = size ? last - first + 1 : 0;
        // These switches are read once here, so changing them does not affect a download that is
        // already running.
        const std::int64_t cut = faults.cutAfter.load();
        const std::int64_t bps = faults.throttleBps.load();
        // The handle is shared by the provider and the release callback, which both outlive this
        // method. The callbacks must be copyable, which rules out a unique_ptr capture.
        auto file = std::make_shared<std::FILE*>(std::fopen(path->c_str(), "rb"));
        if (!*file) {
            res.status = 500;
            res.set_content("cannot open the package\n", "text/plain");
            return;
        }
        // The library calls the provider repeatedly, with offset as the number of body bytes sent
        // so far, until done is called or it returns false. Returning false breaks the transfer
        // off without the closing chunk, so the client can tell it from a complete one.
        res.set_chunked_content_provider(
            "application/zip",
            [this, file, first, length, cut, bps](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= length) {
                    sink.done();
                    return true;
                }
                if (cut > 0 && offset >= static_cast<std::uint64_t>(cut))
                    return false;  // drops the connection
                // Limited to the size of buf; the limits below can only make the piece smaller.
                std::uint64_t n = std::min<std::uint64_t>(length - offset, 16384);
                // A twentieth of a second's worth per piece keeps the flow even. At 100000 bytes
                // per second that is 5000 bytes followed by a 50 ms nap. Below 20 the division
                // gives 0, so one byte is the minimum.
                if (bps > 0) n = std::min<std::uint64_t>(n, std::max<std::int64_t>(1, bps / 20));
                // Trims the piece to end exactly at the cut. With a cut of 20000 the pieces are
                // 16384 and 3616 bytes, and the next call drops the connection. The cut counts
                // from the start of this body, not of the file, so a resumed download gets that
                // many bytes again. The test above ensures that offset is below cut, so the
                // subtraction cannot wrap.
                if (cut > 0)
                    n = std::min<std::uint64_t>(n, static_cast<std::uint64_t>(cut) - offset);
                char buf[16384];
                if (::fseeko(*file, static_cast<off_t>(first + offset), SEEK_SET) != 0)
                    return false;
                const std::size_t got = std::fread(buf, 1, static_cast<std::size_t>(n), *file);
                if (got == 0) return false;
                if (!sink.write(buf, got)) return false;
                if (bps > 0)
                    Nap(static_cast<int>(
                        std::max<std::int64_t>(1, static_cast<std::int64_t>(got) * 1000 / bps)));
                // Ends a download in progress when the server stops, so that joining the listener
                // thread does not wait for the rest of the file.
                return !stopping.load();
            },
            [file](bool) {
                // Runs when the library is finished with the response, whether it was sent whole
                // or broken off.
                if (*file) std::fclose(*file);
                *file = nullptr;
            });
    }

    // Records every upload, also the ones it is told to fail, so a test sees what was tried.
    void Errors(const httplib::Request& req, httplib::Response& res) {
        if (const int delay = faults.delayMs.load(); delay > 0) Nap(delay);
        const int status = faults.errorStatus.load();
        base::Json r = base::Json::object();
        r["contentType"] = req.get_header_value("Content-Type");
        r["body"] = req.body;
        // The raw body is kept in any case; one that does not parse within the depth limit leaves
        // json as null.
        auto parsed = base::ParseJson(req.body, base::JsonLimits{.maxDepth = 16});
        r["json"] = parsed ? parsed.value : base::Json();
        // Uploads do not go through Record, so their status is stored here, before the answer is
        // sent.
        r["status"] = status != 0 ? status : 200;
        std::size_t count = 0;
        {
            // The count is taken under the same lock as the append, so parallel uploads each
            // report a different number.
            std::lock_guard lock(mutex);
            errors.push_back(std::move(r));
            count = errors.size();
        }
        if (status != 0) {
            res.status = status;
            res.set_content("error collection switched off", "text/plain");
            return;
        }
        res.set_content(R"({"result":"ok","count":)" + std::to_string(count) + "}",
                        "application/json");
    }

    void Push(const httplib::Request& req, httplib::Response& res) {
        // The default is the notice id of the TCP server. An empty push function reports 0
        // clients.
        const int id = req.has_param("id") ? std::atoi(req.get_param_value("id").c_str()) : 201;
        const int n = push ? push(id, req.get_param_value("body")) : 0;
        res.set_content("{\"clients\":" + std::to_string(n) + "}\n", "application/json");
    }
};

// The handlers capture the raw Impl pointer. They are stored in the server that Impl owns, so they
// do not extend its lifetime and form no ownership cycle.
GatewayServer::GatewayServer(DevFaults& faults, PushFn push, const TlsFiles* tls)
    : impl_(std::make_unique<Impl>(faults, std::move(push))) {
    Impl* impl = impl_.get();
    if (tls) {
        impl->server =
            std::make_unique<httplib::SSLServer>(tls->certFile.c_str(), tls->keyFile.c_str());
    } else {
        impl->server = std::make_unique<httplib::Server>();
    }
    auto gateway = [impl](const httplib::Request& req, httplib::Response& res) {
        impl->Gateway(req, res);
    };
    impl->server->Post("/gateway/json.php", gateway);
    impl->server->Post("/game/gateway/json.php", gateway);
    // Copied by value because the tls pointer need not be valid after the constructor, while the
    // query handler runs much later.
    const bool isTls = tls != nullptr;
    auto clientVersion = [impl](const httplib::Request& req, httplib::Response& res) {
        impl->ClientVersion(req, res);
    };
    impl->server->Get("/www/get_client_version.php", clientVersion);
    impl->server->Get("/game/www/get_client_version.php", clientVersion);
    impl->server->Get("/update/query.php",
                      [impl, isTls](const httplib::Request& req, httplib::Response& res) {
                          impl->Query(req, res, isTls);
                      });
    // The group takes a single path segment without slashes and reaches Package as matches[1].
    impl->server->Get(
        R"(/update/packages/([^/]+))",
        [impl](const httplib::Request& req, httplib::Response& res) { impl->Package(req, res); });
    auto control = [impl](const httplib::Request& req, httplib::Response& res) {
        impl->Control(req, res);
    };
    impl->server->Get("/control", control);
    impl->server->Post("/control", control);
    auto pushRoute = [impl](const httplib::Request& req, httplib::Response& res) {
        impl->Push(req, res);
    };
    impl->server->Get("/control/push", pushRoute);
    impl->server->Post("/control/push", pushRoute);
    impl->server->Get("/control/requests", [impl](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(impl->mutex);
        res.set_content(base::DumpJson(impl->requests) + "\n", "application/json");
    });
    impl->server->Post(
        "/updaty2/qv/saverror2.php",
        [impl](const httplib::Request& req, httplib::Response& res) { impl->Errors(req, res); });
    impl->server->Get("/control/errors", [impl](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(impl->mutex);
        res.set_content(base::DumpJson(impl->errors) + "\n", "application/json");
    });
    // Answers are written in pieces (head, then body); without no-delay the body waits for the
    // client's delayed acknowledgement, some 40 ms per round trip. Accepted sockets inherit it.
    // The library's default also sets SO_REUSEPORT, which lets a second server bind the same
    // port and quietly take part of the traffic; SO_REUSEADDR alone only allows a restart
    // while old connections linger.
    impl->server->set_socket_options([](socket_t sock) {
        int one = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    });
    // Big answers go out in one piece; the default payload cap of the server is for requests.
    impl->server->set_payload_max_length(64 * 1024 * 1024);
    // Every request starts without an entry, so one that is not recorded (the control
    // endpoint's) stamps none.
    impl->server->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        Impl::Answering() = Impl::kNoEntry;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    impl->server->set_logger(
        [impl](const httplib::Request&, const httplib::Response& res) { impl->Answered(res); });
}

// Must join the thread before impl_ is destroyed, since the thread and the handlers use it through
// a raw pointer.
GatewayServer::~GatewayServer() {
    Stop();
}

// Binding happens on the caller's thread, so a port in use is reported through error and a false
// return, before a thread exists. With port 0, Port() gives the number chosen by the OS
// afterwards.
bool GatewayServer::Start(const std::string& host, int port, std::string* error) {
    if (!impl_->server->is_valid()) {
        if (error) *error = "the TLS certificate or key cannot be used";
        return false;
    }
    int bound = -1;
    // Cleared so that the message below does not quote an errno left by some earlier call. If it
    // is still 0 after a failure, the reason is left out.
    errno = 0;
    if (port == 0) {
        bound = impl_->server->bind_to_any_port(host);
    } else if (impl_->server->bind_to_port(host, port)) {
        bound = port;
    }
    if (bound <= 0) {
        const int why = errno;
        if (error)
            *error = "cannot listen on " + host + ":" + std::to_string(port) +
                     (why != 0 ? std::string(": ") + std::strerror(why) : std::string());
        return false;
    }
    // Stored before the listener thread starts, so no request is handled while the port is still
    // 0.
    impl_->port = bound;
    impl_->thread = std::thread([impl = impl_.get()] { impl->server->listen_after_bind(); });
    // stop() only reaches a server that is already running, so wait for it to be.
    for (int i = 0; i < 2000 && !impl_->server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void GatewayServer::Stop() {
    // The exchange lets one caller through, so an explicit Stop followed by the destructor joins
    // once. Setting the flag first also wakes naps and ends downloads before the server is asked
    // to stop.
    if (!impl_ || impl_->stopping.exchange(true)) return;
    impl_->server->stop();
    // There is no thread to join when Start was not called or failed.
    if (impl_->thread.joinable()) impl_->thread.join();
}

int GatewayServer::Port() const {
    return impl_->port;
}

void GatewayServer::SetUpdateContent(const UpdateContent* content) {
    impl_->update = content;
}

void GatewayServer::SetSigningKey(const base::Ed25519PrivateKey* key) {
    impl_->signingKey = key;
}

// Takes the lock that Gateway copies under, so a request sees either the old context or the new
// one, not a mix of both.
void GatewayServer::SetContext(GatewayContext context) {
    std::lock_guard lock(impl_->mutex);
    impl_->context = std::move(context);
}

}  // namespace devserver
