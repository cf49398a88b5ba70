#include "update/package_job.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

#include "base/files.h"
#include "base/http_client.h"
#include "base/text_clip.h"
#include "base/zip_archive.h"
#include "engine/log.h"

namespace shell {

namespace fs = std::filesystem;
using engine::Log;

namespace {

const char* BoolText(bool v) {
    return v ? "true" : "false";
}

std::int64_t FileLength(std::fstream& file) {
    file.clear();
    file.seekg(0, std::ios::end);
    const auto end = file.tellg();
    if (end < 0) throw std::runtime_error("cannot read the length of the archive");
    return static_cast<std::int64_t>(end);
}

std::unique_ptr<std::fstream> OpenArchive(const fs::path& path) {
    auto file =
        std::make_unique<std::fstream>(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!file->is_open()) {
        // Create it empty, then reopen for reading and writing without truncating.
        { std::ofstream create(path, std::ios::binary | std::ios::app); }
        file =
            std::make_unique<std::fstream>(path, std::ios::in | std::ios::out | std::ios::binary);
    }
    if (!file->is_open()) throw std::runtime_error("cannot open " + path.string());
    return file;
}

// The MD5 of the first `length` bytes of the file, read in transfer blocks; the position is
// left at the start.
std::string HashPrefix(std::fstream& file, std::int64_t length, std::size_t blockSize) {
    base::Md5 md5;
    std::vector<char> buffer(blockSize);
    file.clear();
    file.seekg(0);
    while (length > 0 && file) {
        const auto want = static_cast<std::streamsize>(
            std::min<std::int64_t>(length, static_cast<std::int64_t>(blockSize)));
        file.read(buffer.data(), want);
        const std::streamsize n = file.gcount();
        if (n <= 0) break;
        md5.Update(base::ByteView(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                                  static_cast<std::size_t>(n)));
        length -= n;
    }
    file.clear();
    file.seekg(0);
    return base::Md5::HexLower(md5.Final());
}

// Raises `cancel` soon after `running` is cleared, for as long as it lives: a transfer blocked on
// a silent server would otherwise keep a stop waiting for the whole read time-out.
class StopWatcher {
  public:
    StopWatcher(const std::atomic<bool>& running, std::atomic<bool>& cancel)
        : thread_([&running, &cancel](std::stop_token stop) {
              std::mutex mutex;
              std::condition_variable_any wake;
              std::unique_lock lock(mutex);
              while (!stop.stop_requested()) {
                  if (!running.load()) {
                      cancel = true;
                      return;
                  }
                  wake.wait_for(lock, stop, std::chrono::milliseconds(100), [] { return false; });
              }
          }) {}

  private:
    std::jthread thread_;
};

// The real clock's sleep. A run of equal short pauses, such as the one after every block of a
// download, keeps a fixed beat: each pause ends one period after the previous one was due, so
// the work between two pauses (receiving, writing and hashing a block) and the wake-up latency
// fall inside the period instead of adding to it, and the cap stays one block per period.
// Longer waits (the retry pause, the hold poll), and a short pause asked for a period or more
// after the last was due, last their full length.
class BeatSleeper {
  public:
    static constexpr std::chrono::milliseconds kLongest{10};

    void Sleep(std::chrono::milliseconds d) {
        using Clock = std::chrono::steady_clock;
        Clock::time_point due;
        {
            std::lock_guard lock(mutex_);
            const Clock::time_point now = Clock::now();
            const bool onBeat = d < kLongest && d == period_ && now < lastDue_ + d;
            due = onBeat ? lastDue_ + d : now + d;
            period_ = d;
            lastDue_ = due;
        }
        std::this_thread::sleep_until(due);
    }

  private:
    std::mutex mutex_;
    std::chrono::milliseconds period_{-1};
    std::chrono::steady_clock::time_point lastDue_{};
};

void RemoveArchive(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

}  // namespace

PackageJob::PackageJob(Config config) {
    SetConfig(std::move(config));
}

void PackageJob::SetConfig(Config config) {
    config_ = std::move(config);
    if (!config_.reachability) config_.reachability = CurrentReachability;
    if (!config_.sleep) {
        config_.sleep = [beat = std::make_shared<BeatSleeper>()](std::chrono::milliseconds d) {
            beat->Sleep(d);
        };
    }
}

engine::NetworkReachability PackageJob::CurrentReachability() {
    const engine::App* app = engine::App::Current();
    return app ? app->InternetReachability()
               : engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

void PackageJob::Send(MessageId message, std::vector<ScriptValue> param) const {
    if (config_.send) config_.send(static_cast<int>(message), std::move(param));
}

void PackageJob::Sleep(std::chrono::milliseconds d) const {
    config_.sleep(d);
}

std::string PackageJob::PackageUrl(const std::string& packageName) const {
    const std::string& base = config_.downLoadUrl;
    if (!base.empty() && (base.back() == '/' || base.back() == '\\')) return base + packageName;
    return base + "/" + packageName;
}

fs::path PackageJob::ArchivePath(const std::string& packageName) const {
    return config_.dataDir / packageName;
}

void PackageJob::initData() {
    md5_ = base::Md5();
}

std::shared_ptr<ThreadJob> PackageJob::Start(ThreadManager& threads, std::vector<Package> packages,
                                             std::size_t startIndex, int onlinePatchVer) {
    CheckCanDownload();
    return threads.SetJob([this, packages = std::move(packages), startIndex, onlinePatchVer] {
        return Run(packages, startIndex, onlinePatchVer);
    });
}

bool PackageJob::Run(const std::vector<Package>& packages, std::size_t startIndex,
                     int onlinePatchVer) {
    bool result = true;
    for (std::size_t i = startIndex; i < packages.size(); ++i) {
        const Package& p = packages[i];
        curDownLoadSize = p.size;
        // The rule once more now that the size is known, so a large package on the carrier
        // network is held before its first request rather than a frame later.
        if (!aborted_) CheckCanDownload();
        result = !aborted_ && UpdatePackage(p.file, p.size, p.md5);
        if (!result) break;
    }
    Log::Info(std::string("package job result: ") + BoolText(result));
    if (result && !aborted_) {
        const fs::path versionFile = config_.dataDir / kVersionFile;
        base::Status dir = base::EnsureDir(versionFile.parent_path());
        base::Status written =
            dir.IsOk() ? base::WriteAtomic(versionFile, std::to_string(onlinePatchVer)) : dir;
        if (!written.IsOk()) {
            // The packages are applied but not recorded: the next check downloads them again.
            Log::Error("write version file error " + written.Error());
            return false;
        }
        Log::Info("Update completed: resource version " + std::to_string(onlinePatchVer));
        Send(MessageId::Finish);
    }
    return result;
}

bool PackageJob::UpdatePackage(const std::string& packageName, std::int64_t totalDownloadSize,
                               const std::string& md5Value) {
    Log::Info("UpdatePackage  " + packageName);
    running = true;
    downloading = true;
    std::unique_ptr<std::fstream> file;
    std::string checksum;
    for (;;) {
        // The hold is a poll of the flag; a stop while held ends the wait too.
        while (pauseDownload && running && !aborted_) Sleep(std::chrono::milliseconds(100));
        if (aborted_) break;
        const DownloadResult result = Download(packageName, file, totalDownloadSize);
        if (aborted_) break;
        if (result == DownloadResult::Error) {
            if (++downloadRetryTime > maxDownloadRetryTime) {
                Send(MessageId::DownloadFailed, {packageName});
                break;
            }
            Sleep(std::chrono::milliseconds(downloadRetryInterval.load()));
            continue;
        }
        if (result == DownloadResult::Pause) continue;
        if (result == DownloadResult::Success) {
            // A hasher without its final block (a local archive longer than announced) has no
            // checksum: the comparison below fails and the archive is thrown away.
            if (md5_.IsFinished()) checksum = base::Md5::HexLower(md5_.Hash());
            initData();
            md5ReadSize_ = 0;
            Send(MessageId::DownloadSucc, {packageName});
        }
        break;  // Success or Stop
    }
    if (aborted_) {
        // The partial archive stays for the next start, which re-hashes it from disk.
        file.reset();
        downloading = false;
        return false;
    }
    return Verify(packageName, checksum, md5Value, file);
}

bool PackageJob::Verify(const std::string& packageName, const std::string& checksum,
                        const std::string& md5Value, std::unique_ptr<std::fstream>& file) {
    const fs::path path = ArchivePath(packageName);
    if (checksum.empty() || md5Value != checksum) {
        if (!checksum.empty()) initData();
        Log::Error("download md5 error");
        file.reset();
        RemoveArchive(path);
        Send(MessageId::ZipError, {packageName});
        downloading = false;
        return false;
    }
    file.reset();
    Log::Info("MD5 check passed: " + packageName + " " + checksum);
    return Unpack(packageName);
}

bool PackageJob::Unpack(const std::string& packageName) {
    const fs::path archive = ArchivePath(packageName);
    const base::Status applied = ApplyArchive(archive);
    if (applied)
        Log::Info("Unpacked " + packageName);
    else
        Log::Error("unzip error " + base::ClipText(applied.Error()));
    RemoveArchive(archive);
    if (!applied) Send(MessageId::UnzipFailed, {packageName});
    downloading = false;
    return applied.IsOk();
}

base::ZipLimits PackageJob::UnzipLimits() const {
    if (config_.unzipLimits) return *config_.unzipLimits;
    const engine::App* app = engine::App::Current();
    return app ? base::ZipLimits::FromConfig(app->Package().Config()) : base::ZipLimits{};
}

bool PackageJob::ClearStaging(const fs::path& dataDir) {
    std::error_code ec;
    // A link in its place is removed as a link, never followed.
    return fs::remove_all(dataDir / kStagingFolder, ec) > 0;
}

base::Status PackageJob::ApplyArchive(const fs::path& archive) {
    const fs::path& data = config_.dataDir;
    const fs::path staging = data / kStagingFolder;
    ClearStaging(data);
    base::ZipExtractOptions options;
    options.limits = UnzipLimits();
    options.bufferSize = 10240;
    options.sync = true;
    options.progress = [this](double progress) { Send(MessageId::Unzip, {progress}); };
    base::ZipOpenOptions open;
    open.maxEntries = options.limits.maxEntries;
    open.maxEntriesName = base::ZipLimits::kMaxEntriesKey;
    auto zip = base::ZipArchive::OpenFile(archive, open);
    if (!zip) return base::Status::Fail(zip.Error());
    for (const base::ZipEntry& entry : zip->Entries()) {
        std::string name = entry.name;
        std::replace(name.begin(), name.end(), '\\', '/');
        const auto parts = base::SplitRelativePath(name);
        if (parts && !parts->empty() && parts->front() == kStagingFolder)
            return base::Status::Fail("entry \"" + entry.name + "\" lies in the staging folder " +
                                      kStagingFolder);
    }
    // Nothing reaches the data directory before the whole package is out and on the disk.
    base::Status done = base::ExtractZip(*zip, staging, options);
    if (done) done = base::MoveFilesInto(staging, data, {kVersionFile});
    ClearStaging(data);
    return done;
}

void PackageJob::Abort() {
    aborted_ = true;
    running = false;  // ends a transfer in progress and the hold
}

void PackageJob::ReadZipBlock(std::fstream& file, bool total) {
    Log::Info(std::string("re-hashing the archive on disk, complete: ") + BoolText(total));
    md5_ = base::Md5();
    file.clear();
    file.seekg(0);
    std::vector<char> buffer(kBufferSize);
    std::int64_t fed = 0;
    for (;;) {
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize n = file.gcount();
        if (n > 0) {
            md5_.Update(base::ByteView(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                                       static_cast<std::size_t>(n)));
            fed += n;
        }
        if (n < static_cast<std::streamsize>(buffer.size())) break;
    }
    if (file.bad()) throw std::runtime_error("read error while hashing the archive");
    if (total) md5_.Final();
    file.clear();
    file.seekg(0);
    file.seekp(0);
    if (total) {
        Log::Info("MD5 of the archive on disk: " + base::Md5::HexLower(md5_.Hash()));
    } else {
        // The running hash stays open for the blocks still to come; digest the file apart.
        Log::Info("MD5 of the archive on disk: " + HashPrefix(file, fed, kBufferSize));
        file.seekp(0);
    }
    md5ReadSize_ = fed;
}

// One download attempt: what its steps share.
struct PackageJob::Attempt {
    std::string packageName;
    fs::path path;
    std::string url;
    std::int64_t total = 0;
    std::unique_ptr<std::fstream> file;
    // Bytes of the archive on disk.
    std::int64_t received = 0;
    // The first byte asked for.
    std::uint64_t asked = 0;
    // Bytes of the answer gathered into one transfer block before they go to disk.
    std::vector<std::uint8_t> block;
    // Stop or Pause, seen during the transfer.
    std::optional<DownloadResult> interrupted;
    // Why the answer's head was refused.
    std::string headError;
    // Thrown inside a transfer callback, where nothing may be thrown: raised after it.
    std::exception_ptr failure;
    // downloadRetryTime when the attempt began.
    std::int32_t retriesBefore = 0;
};

DownloadResult PackageJob::Download(const std::string& packageName,
                                    std::unique_ptr<std::fstream>& fsOut,
                                    std::int64_t totalDownloadSize) {
    fsOut.reset();
    Attempt a;
    a.packageName = packageName;
    a.path = ArchivePath(packageName);
    a.url = PackageUrl(packageName);
    a.total = totalDownloadSize;
    a.retriesBefore = downloadRetryTime;
    try {
        OpenLocalArchive(a);
        CoverWithHasher(a);
        ReportAttempt(a);
        if (a.received >= a.total) return Succeed(a, fsOut);
        const base::HttpClient::RangeResult result = Transfer(a);
        if (a.interrupted) {
            a.file.reset();
            return *a.interrupted;
        }
        if (a.received >= a.total) return Succeed(a, fsOut);
        throw std::runtime_error(FailureOf(a, result));
    } catch (const std::exception& e) {
        Log::Error(base::ClipText(e.what()));
        a.file.reset();
        return DownloadResult::Error;
    }
}

// Step 1: the local archive, created when missing, open for reading and writing.
void PackageJob::OpenLocalArchive(Attempt& a) {
    base::Status dir = base::EnsureDir(config_.dataDir);
    if (!dir.IsOk()) throw std::runtime_error(dir.Error());
    a.file = OpenArchive(a.path);
    a.received = FileLength(*a.file);
}

// Step 2: the hasher covers exactly the bytes on disk.
void PackageJob::CoverWithHasher(Attempt& a) {
    if (a.received == md5ReadSize_ && static_cast<std::int64_t>(md5_.BytesFed()) == a.received) {
        Log::Info(HashPrefix(*a.file, a.received, kBufferSize) + " " +
                  std::to_string(base::Md5::kHashSizeBits) + " " +
                  std::to_string(base::Md5::kDigestSize) + " 64");
    } else {
        ReadZipBlock(*a.file, a.total == a.received);
    }
}

// Step 3: where the attempt starts.
void PackageJob::ReportAttempt(const Attempt& a) const {
    Send(MessageId::Download, {a.received, a.total});
    Log::Info(base::ClipText(a.url) + " " + std::to_string(md5ReadSize_) + " " +
              std::to_string(a.received) + " " + std::to_string(a.total) + " " + BoolText(running) +
              " " + BoolText(pauseDownload));
}

// Steps 4 and 7: the whole archive is on disk; the file stays open for verification.
DownloadResult PackageJob::Succeed(Attempt& a, std::unique_ptr<std::fstream>& fsOut) {
    fsOut = std::move(a.file);
    return DownloadResult::Success;
}

// Steps 5 and 6: the ranged GET, its body appended block by block.
base::HttpClient::RangeResult PackageJob::Transfer(Attempt& a) {
    a.block.reserve(kBufferSize);
    a.asked = static_cast<std::uint64_t>(a.received);
    base::HttpClient::RangeRequest request;
    request.url = a.url;
    request.offset = a.asked;
    request.readTimeout = kReadWriteTimeout;
    request.lowSpeedLimit = kLowSpeedLimit;
    request.lowSpeedTime =
        config_.lowSpeedWindow.count() > 0 ? config_.lowSpeedWindow : kLowSpeedWindow;
    // A server that ignores the range sends the file from its first byte: start the archive
    // over rather than trusting a skip over bytes we cannot compare.
    request.skipIgnoredRange = false;
    std::atomic<bool> cancel{false};
    request.cancel = &cancel;
    base::HttpClient::RangeResult result;
    {
        StopWatcher watcher(running, cancel);
        result = base::HttpClient::GetRange(
            request, std::bind_front(&PackageJob::OnHead, this, std::ref(a)),
            std::bind_front(&PackageJob::OnChunk, this, std::ref(a)));
    }
    if (a.failure) std::rethrow_exception(a.failure);
    if (!a.interrupted && !running &&
        a.received + static_cast<std::int64_t>(a.block.size()) < a.total) {
        // Stopped while the transfer waited for data.
        a.interrupted = DownloadResult::Stop;
    }
    // Bytes that arrived stay on disk for the next attempt.
    if (!a.interrupted) WriteBlock(a);
    // Whatever trickled in, an attempt below the low-speed limit is a failed one.
    if (result.lowSpeed) downloadRetryTime = a.retriesBefore;
    return result;
}

// Step 6.6: one transfer block to the file and the hasher.
void PackageJob::WriteBlock(Attempt& a) {
    if (a.block.empty()) return;
    a.file->clear();
    a.file->seekp(a.received);
    a.file->write(reinterpret_cast<const char*>(a.block.data()),
                  static_cast<std::streamsize>(a.block.size()));
    a.file->flush();
    if (!*a.file) throw std::runtime_error("write error on " + a.path.string());
    a.received += static_cast<std::int64_t>(a.block.size());
    md5_.Update(base::ByteView(a.block.data(), a.block.size()));
    if (a.received == a.total) md5_.Final();
    md5ReadSize_ += static_cast<std::int64_t>(a.block.size());
    a.block.clear();
    m_DownloadCount = 0;
    Send(MessageId::Download, {a.received, a.total});
    downloadRetryTime = 0;
    Sleep(std::chrono::milliseconds(1));
}

// Step 5: the answer's head. The status is judged after the transfer; a whole body for a
// ranged request restarts the file and the hash from byte 0.
bool PackageJob::OnHead(Attempt& a, const base::HttpClient::RangeHead& head) {
    try {
        if (!head.IsSuccess()) return true;
        if (head.statusCode == 206) {
            if (!head.rangeFirst || *head.rangeFirst != a.asked) {
                a.headError =
                    "unexpected Content-Range start for offset " + std::to_string(a.asked);
                return false;
            }
            return true;
        }
        if (head.bodyOffset == 0 && a.received != 0) {
            a.file->close();
            fs::resize_file(a.path, 0);
            a.file = OpenArchive(a.path);
            a.received = 0;
            md5_ = base::Md5();
            md5ReadSize_ = 0;
        }
        return true;
    } catch (...) {
        a.failure = std::current_exception();
        return false;
    }
}

// Steps 6.2 to 6.6: a piece of the body, checked against the stop and pause flags.
bool PackageJob::OnChunk(Attempt& a, const std::uint8_t* data, std::size_t size) {
    try {
        while (size > 0) {
            if (!running) {
                a.interrupted = DownloadResult::Stop;
                return false;
            }
            if (pauseDownload) {
                a.interrupted = DownloadResult::Pause;
                return false;
            }
            const std::int64_t pending = a.received + static_cast<std::int64_t>(a.block.size());
            const std::int64_t want = std::min<std::int64_t>(
                static_cast<std::int64_t>(kBufferSize - a.block.size()), a.total - pending);
            if (want <= 0) return false;  // more than announced: the rest is ignored
            const std::size_t take = std::min(size, static_cast<std::size_t>(want));
            a.block.insert(a.block.end(), data, data + take);
            data += take;
            size -= take;
            if (a.block.size() == kBufferSize ||
                a.received + static_cast<std::int64_t>(a.block.size()) == a.total)
                WriteBlock(a);
        }
        return a.received < a.total;
    } catch (...) {
        a.failure = std::current_exception();
        return false;
    }
}

// Step 8: why an attempt that was not interrupted ended before the whole archive was there.
std::string PackageJob::FailureOf(const Attempt& a, const base::HttpClient::RangeResult& result) {
    if (!a.headError.empty()) return a.headError;
    if (result.head.statusCode != 0 && !result.head.IsSuccess())
        return "HTTP status " + std::to_string(result.head.statusCode);
    if (!result.errorMessage.empty()) return result.errorMessage;
    return std::string(base::HttpRequestStateName(result.state)) + " before the end of the package";
}

void PackageJob::CheckCanDownload(const std::function<engine::NetworkReachability()>& reachability,
                                  const MessageSink& send) {
    auto post = [&](MessageId message) {
        if (send) send(static_cast<int>(message), {});
    };
    if (useMobileData || curDownLoadSize < kMobileDataThreshold) {
        pauseDownload = false;
        return;
    }
    const engine::NetworkReachability now =
        reachability ? reachability() : engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    if (now == engine::NetworkReachability::ReachableViaCarrierDataNetwork) {
        post(MessageId::DownloadUseMobileData);
        pauseDownload = true;
    } else if (pauseDownload) {
        post(MessageId::DownloadUseWifi);
        pauseDownload = false;
    }
}

void PackageJob::CheckCanDownload() const {
    CheckCanDownload(config_.reachability, config_.send);
}

}  // namespace shell
