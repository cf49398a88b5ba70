#pragma once
// What the whole-program update tests share: a development server with a content directory,
// installed packages and update packages built with brakmor-pack against that server's
// addresses, a home directory, and runs of brakmor on them (waited for, or left running while
// the test steers the server) whose output, device journal, settings store and files the
// tests read.
//
// Every package carries a "config.lua" that the loading screen runs before the check; it
// prints each update message as a line "UPDMSG <e> <param|param...>" so a test sees the messages
// in the order the scripts received them. "Main.lua" prints "UPDTEST main v<N>" (N: the
// resource version the package was built with) and quits.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "engine/settings.h"
#include "net/net_test_util.h"
#include "support/test_support.h"

namespace updtest {

namespace fs = std::filesystem;

inline const std::string kBrakmor = std::string(BRAKMOR_BINARY_DIR) + "/bin/brakmor";
inline const std::string kPack = std::string(BRAKMOR_BINARY_DIR) + "/bin/brakmor-pack";

// Built-in English texts of the loading screen (the test packages bring no language scripts
// unless a test adds them).
inline constexpr const char* kCheckVersionFail =
    "Please check your network and try again later.[status:100]";
inline constexpr const char* kDownloadError = "Download failed, please try again.";
inline constexpr const char* kUseMobileData =
    "Currently WIFI is not available, continue to download may incur fee from carrier.";
inline constexpr const char* kForceUpdate =
    "Your client is out of date, please upgrade to the latest version.";

inline constexpr const char* kStoragePermission = "android.permission.WRITE_EXTERNAL_STORAGE";

// The update message numbers as the scripts see them.
enum Msg : int {
    CheckVersion = 1,
    CheckVersionFailed = 2,
    Download = 3,
    DownloadSucc = 4,
    DownloadUseMobileData = 5,
    DownloadUseWifi = 6,
    DownloadFailed = 7,
    ZipError = 8,
    Unzip = 9,
    UnzipFailed = 10,
    Finish = 11,
    UpdateClient = 12,
};

// Deterministic bytes that do not compress, so a package's size is about what it carries.
std::string NoiseBytes(std::size_t n, unsigned seed);

std::size_t Count(std::string_view text, std::string_view what);

inline bool Contains(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}

// One update message as config.lua printed it.
struct UpdMsg {
    int e = 0;
    std::vector<std::string> param;
};

struct Outcome {
    testsupport::ProcessResult process;
    std::vector<UpdMsg> messages;
    std::vector<base::Json> journal;

    const std::string& out() const { return process.out; }
    const std::string& err() const { return process.err; }
    // Everything the run printed, for failure messages.
    std::string All() const { return process.out + "\n--- stderr ---\n" + process.err; }

    // The message numbers in order, with runs of the same number folded into one (progress
    // messages and the per-frame hold message repeat).
    std::vector<int> Sequence() const;
    // The number of the last message; 0 when there was none.
    int LastMessage() const { return messages.empty() ? 0 : messages.back().e; }
    std::size_t CountOf(int e) const;
    const UpdMsg* First(int e) const;
    const UpdMsg* Last(int e) const;
    // The parameters of the first or last message `e`; a lone "<none>" when there was none.
    std::vector<std::string> FirstParam(int e) const;
    std::vector<std::string> LastParam(int e) const;
    // Journal entries of a kind and class (and method, when given).
    std::vector<base::Json> Entries(std::string_view kind, std::string_view className,
                                    std::string_view method = {}) const;
    // The texts of the confirm dialogs the terminal mirror put up ("[title] text" lines on
    // standard error), in order.
    std::vector<std::string> DialogTexts() const;
    // The answers the mirror pressed ("[answer] <button caption>" lines).
    std::size_t AnswersPressed() const { return Count(process.err, "\n[answer] "); }
    // The messages (third argument) of the native dialogs shown, in order.
    std::vector<std::string> NativeDialogTexts() const;
    bool Quit() const { return !Entries("app", "Application", "Quit").empty(); }
    bool RanMain(int version) const;
};

std::vector<UpdMsg> ParseMessages(const std::string& out);

std::vector<base::Json> ReadJournal(const fs::path& file);

// A child process whose standard output and error go to files, left running while the test
// does other things. Killed (with its process group) when it is dropped unwaited.
class Child {
  public:
    // With `terminalStdin` the child reads a terminal of the test's (a pseudo-terminal without
    // echo), so it asks its questions there and the test answers with Type().
    Child(std::vector<std::string> argv, const fs::path& outFile, const fs::path& errFile,
          bool terminalStdin = false);
    ~Child();
    // Types `text` on the child's terminal.
    void Type(std::string_view text);
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Running();
    void Kill();
    // Sends `sig` to the child alone (SIGTERM: the clean quit of Ctrl-C).
    void Signal(int sig);
    // Waits for the exit (killing the child once `limit` has passed) and collects its output.
    testsupport::ProcessResult Wait(std::chrono::milliseconds limit);
    std::string ErrSoFar() const;
    std::string OutSoFar() const;

  private:
    void Finish(int status);

    fs::path outFile_, errFile_;
    pid_t pid_ = -1;
    int master_ = -1;
    testsupport::ProcessResult result_;
};

// Polls `done` every few milliseconds up to `limit`. The limit only keeps a broken test from
// hanging; it is never what a test asserts on.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(60));

// The source tree UpdateWorld::Build writes and packs into a package: the resource version it
// carries, incompressible filler, extra scripts and the central gateway it names.
struct PackageSource {
    int version = 1;
    // Incompressible bytes carried as res/filler.bin, so an update package has a known bulk.
    std::size_t fillerBytes = 0;
    unsigned fillerSeed = 1;
    // Extra scripts (path below lua/ → code), e.g. "Model/Language/StrConstants.lua".
    std::map<std::string, std::string> scripts;
    // Overrides the central gateway address of config/shell.json.
    std::string centerHost;
};

// A dev server with its content directory, a scratch directory for packages and a home.
class UpdateWorld {
  public:
    explicit UpdateWorld(std::vector<std::string> serverArgs = {})
        : dir_("brakmor-upd"), server_(ServerArgs(dir_, std::move(serverArgs))) {
        WriteUpdateJson(1, base::Json::array());
        testsupport::MarkTestDevice(Home());
    }

    const fs::path& Dir() const { return dir_.Path(); }
    fs::path Content() const { return dir_ / "content"; }
    fs::path Home() const { return dir_ / "home"; }
    fs::path Files() const { return Home() / "files"; }
    // The resource folder below the persistent data directory.
    fs::path Data() const { return Files() / "data"; }
    fs::path JournalFile() const { return dir_ / "journal.jsonl"; }
    nettest::DevServer& Server() { return server_; }

    std::string UpdateQueryUrl() const { return server_.Service("update"); }
    std::string PackagesUrl() const { return server_.Service("packages"); }
    std::string Gateway() const { return server_.Gateway(); }

    // Writes the source tree and builds an installed package of it; returns its directory.
    fs::path Build(const PackageSource& source, const std::string& name);

    struct Archive {
        std::string file;
        std::int64_t size = 0;
        std::string md5;
        fs::path path;
    };

    // An update package from `oldPkg` to `newPkg` in the content directory under `file`.
    Archive Patch(const fs::path& oldPkg, const fs::path& newPkg, const std::string& file);

    // Any bytes as a package file of the content directory.
    Archive RawArchive(const std::string& file, std::string_view bytes);

    // A package file of exactly `size` bytes that takes no disk space (a hole).
    Archive SparseArchive(const std::string& file, std::int64_t size);

    // update.json: the current version and the packages listed for every client below it.
    void WriteUpdateJson(int resversion, const base::Json& resources, int minClient = 100,
                         const std::string& storeUrl = "https://store.example/brakmor");
    void Offer(int resversion, const std::vector<Archive>& archives);

    // Sets fault switches ("cut_after=30000&md5=upper"); throws when the server refuses them.
    void Fault(const std::string& query);

    // The requests the server recorded whose path is `path` (e.g. "/update/packages/1to2.zip").
    std::size_t RequestsTo(const std::string& path) const;
    // The Range header of every request for a package file, in order ("" for none).
    std::vector<std::string> PackageRanges(const std::string& file) const;
    std::size_t PackageRequests(const std::string& file) const {
        return RequestsTo("/update/packages/" + file);
    }
    // The requests for a package file whose answer has gone out (or broken off), so switches
    // set now apply to the next request only.
    std::size_t AnsweredPackageRequests(const std::string& file) const;

    // The installed package at version 1 and an update package "1to2.zip" to version 2 (its
    // Main.lua prints v2; `filler` bytes of noise make it that much bigger), offered by the
    // server to every client below version 2.
    struct OneStep {
        fs::path installed;
        fs::path next;
        Archive patch;
    };
    OneStep InstalledWithUpdate(std::size_t filler = 0, PackageSource base = {});

    // A device profile file from JSON text; returns its path.
    fs::path Profile(const std::string& name, std::string_view json) const;

    // A phone that answers every dialog with `answer` unless `answers` fit first.
    fs::path DialogProfile(const std::string& name, const std::string& answers = "[]",
                           const std::string& answer = "cancel",
                           const std::string& more = "") const;

    // The runs are on a test device: the update's messages are in the log.
    std::vector<std::string> Args(const fs::path& package, const fs::path& profile, long frames,
                                  const std::vector<std::string>& extra) const;

    // Starts brakmor and leaves it running.
    std::unique_ptr<Child> Start(const fs::path& package, const fs::path& profile = {},
                                 long frames = kFrames, const std::vector<std::string>& extra = {},
                                 bool terminalStdin = false) {
        return StartWith(Args(package, profile, frames, extra), terminalStdin);
    }
    std::unique_ptr<Child> StartWith(const std::vector<std::string>& args,
                                     bool terminalStdin = false);
    Outcome Finish(Child& child, std::chrono::milliseconds limit = kRunLimit);
    // Runs brakmor to its end.
    Outcome Run(const fs::path& package, const fs::path& profile = {}, long frames = kFrames,
                const std::vector<std::string>& extra = {});

    // The settings store the runs left behind.
    std::unique_ptr<engine::Settings> Settings() const;

    // Every regular file below `root` (relative name → content).
    static std::map<std::string, std::string> Tree(const fs::path& root);

    // A bound on frames that a finished run never reaches: runs end by quitting. Frames spin
    // freely on the virtual clock while the network works in real time, so this is tens of
    // seconds of idle frames, more than the slowest run (six download attempts 2 s apart).
    static constexpr long kFrames = 8'000'000;
    static constexpr std::chrono::milliseconds kRunLimit{100'000};

    // Prints every update message with its parameters, "|"-separated, in the order received.
    static const char* const kConfigLua;

  private:
    static std::vector<std::string> ServerArgs(const testsupport::TempDir& dir,
                                               std::vector<std::string> extra);

    testsupport::TempDir dir_;
    nettest::DevServer server_;
    int runs_ = 0;
};

}  // namespace updtest
