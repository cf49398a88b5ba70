#pragma once
// One upload of a captured error: a JSON object with the player's identity and the record text,
// POSTed to the error-collection endpoint. The crash logger runs the uploads one at a time and
// keeps what could not be delivered (see crash_logger.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/json.h"
#include "engine/routine.h"

namespace base {
class HttpClient;
}

namespace shell {

class CrashLogPoster : public std::enable_shared_from_this<CrashLogPoster> {
  public:
    // How an upload ended. Rejected: the endpoint answered with a client error (4xx), so
    // sending the same record again cannot help; Failed: no answer, or a server error.
    enum class Outcome { Pending, Sent, Rejected, Failed };

    // Time allowed for one upload, connecting included.
    static constexpr int kTimeoutMs = 20000;
    // The most of an answer that goes into the result line.
    static constexpr std::size_t kLoggedAnswerBytes = 1024;

    void Init(const std::string& server, const std::string& errorInfo);
    // Sends a body kept from an earlier run as it was captured, instead of building one from
    // the logger's current identity fields.
    void InitKept(const std::string& server, base::Json body);

    // The stepped routine that performs the upload through `client` (set by the logger); ends
    // with isDone set, whatever the outcome.
    engine::Routine PostErrorLog();

    // The JSON object PostErrorLog sends: "game", "version", "error", "server", "userid".
    base::Json Body() const;
    static base::Json BuildBody(const std::string& errorInfo);

    std::string server;
    std::string errorInfo;
    bool isDone = false;

    Outcome outcome = Outcome::Pending;
    // The logger's bookkeeping: which report of its list this is.
    std::uint64_t id = 0;
    // Set for a report restored from the store of an earlier run.
    std::optional<base::Json> keptBody;
    // The native crash report this record was made from, if any.
    std::string crashFile;
    base::HttpClient* client = nullptr;

  private:
    static engine::Routine Run(std::shared_ptr<CrashLogPoster> self);
};

}  // namespace shell
