#include "update/package_job.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

#include "base/files.h"
#include "base/http_client.h"
#include "engine/log.h"
#include "scripting/lua_unzip_helper.h"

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
    Log::Info(BoolText(result));
    if (result && !aborted_) {
        const fs::path versionFile = config_.dataDir / "res" / "version.txt";
        base::Status dir = base::EnsureDir(versionFile.parent_path());
        base::Status written =
            dir.IsOk() ? base::WriteAtomic(versionFile, std::to_string(onlinePatchVer)) : dir;
        if (!written.IsOk()) {
            // The packages are applied but not recorded: the next check downloads them again.
            Log::Error("write version file error " + written.Error());
            return false;
        }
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
    // Streamed from the file entry by entry: the archive is never held in memory.
    const bool ok = LuaUnzipHelper::StartUnzipFileSync(
        path, config_.dataDir.string(),
        [this](double progress) { Send(MessageId::Unzip, {progress}); });
    RemoveArchive(path);
    if (!ok) Send(MessageId::UnzipFailed, {packageName});
    downloading = false;
    return ok;
}

void PackageJob::Abort() {
    aborted_ = true;
    running = false;  // ends a transfer in progress and the hold
}

void PackageJob::ReadZipBlock(std::fstream& file, bool total) {
    Log::Info(BoolText(total));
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
        Log::Info(base::Md5::HexLower(md5_.Hash()));
    } else {
        // The running hash stays open for the blocks still to come; digest the file apart.
        Log::Info(HashPrefix(file, fed, kBufferSize));
        file.seekp(0);
    }
    md5ReadSize_ = fed;
}

DownloadResult PackageJob::Download(const std::string& packageName,
                                    std::unique_ptr<std::fstream>& fsOut,
                                    std::int64_t totalDownloadSize) {
    fsOut.reset();
    const fs::path path = ArchivePath(packageName);
    const std::string url = PackageUrl(packageName);
    std::unique_ptr<std::fstream> file;
    try {
        base::Status dir = base::EnsureDir(config_.dataDir);
        if (!dir.IsOk()) throw std::runtime_error(dir.Error());
        file = OpenArchive(path);
        std::int64_t received = FileLength(*file);

        if (received == md5ReadSize_ && static_cast<std::int64_t>(md5_.BytesFed()) == received) {
            Log::Info(HashPrefix(*file, received, kBufferSize) + " " +
                      std::to_string(base::Md5::kHashSizeBits) + " " +
                      std::to_string(base::Md5::kDigestSize) + " 64");
        } else {
            ReadZipBlock(*file, totalDownloadSize == received);
        }

        Send(MessageId::Download, {received, totalDownloadSize});
        Log::Info(url + " " + std::to_string(md5ReadSize_) + " " + std::to_string(received) + " " +
                  std::to_string(totalDownloadSize) + " " + BoolText(running) + " " +
                  BoolText(pauseDownload));

        if (received >= totalDownloadSize) {
            fsOut = std::move(file);
            return DownloadResult::Success;
        }

        // Bytes of the answer gathered into one transfer block before they go to disk.
        std::vector<std::uint8_t> block;
        block.reserve(kBufferSize);
        DownloadResult interrupted = DownloadResult::Success;
        bool interruptedSet = false;
        std::string headError;

        auto writeBlock = [&]() {
            if (block.empty()) return;
            file->clear();
            file->seekp(received);
            file->write(reinterpret_cast<const char*>(block.data()),
                        static_cast<std::streamsize>(block.size()));
            file->flush();
            if (!*file) throw std::runtime_error("write error on " + path.string());
            received += static_cast<std::int64_t>(block.size());
            base::ByteView bytes(block.data(), block.size());
            md5_.Update(bytes);
            if (received == totalDownloadSize) md5_.Final();
            md5ReadSize_ += static_cast<std::int64_t>(block.size());
            block.clear();
            m_DownloadCount = 0;
            Send(MessageId::Download, {received, totalDownloadSize});
            downloadRetryTime = 0;
            Sleep(std::chrono::milliseconds(1));
        };

        const std::uint64_t asked = static_cast<std::uint64_t>(received);
        base::HttpClient::RangeRequest request;
        request.url = url;
        request.offset = asked;
        request.readTimeout = kReadWriteTimeout;
        // A server that ignores the range sends the file from its first byte: start the
        // archive over rather than trusting a skip over bytes we cannot compare.
        request.skipIgnoredRange = false;

        // Nothing may be thrown through the transfer's callbacks: a failure is kept and
        // raised again once the transfer has returned.
        std::exception_ptr failure;
        auto guarded = [&failure](auto&& body) {
            try {
                return body();
            } catch (...) {
                failure = std::current_exception();
                return false;
            }
        };

        auto onHead = [&](const base::HttpClient::RangeHead& head) {
            if (!head.IsSuccess()) return true;  // the status is checked after the transfer
            if (head.statusCode == 206) {
                if (!head.rangeFirst || *head.rangeFirst != asked) {
                    headError =
                        "unexpected Content-Range start for offset " + std::to_string(asked);
                    return false;
                }
                return true;
            }
            if (head.bodyOffset == 0 && received != 0) {
                // Whole body: restart the file and the hash from byte 0.
                file->close();
                fs::resize_file(path, 0);
                file = OpenArchive(path);
                received = 0;
                md5_ = base::Md5();
                md5ReadSize_ = 0;
            }
            return true;
        };

        auto onChunk = [&](const std::uint8_t* data, std::size_t size) {
            while (size > 0) {
                if (!running) {
                    interrupted = DownloadResult::Stop;
                    interruptedSet = true;
                    return false;
                }
                if (pauseDownload) {
                    interrupted = DownloadResult::Pause;
                    interruptedSet = true;
                    return false;
                }
                const std::int64_t pending = received + static_cast<std::int64_t>(block.size());
                const std::int64_t want =
                    std::min<std::int64_t>(static_cast<std::int64_t>(kBufferSize - block.size()),
                                           totalDownloadSize - pending);
                if (want <= 0) return false;  // more than announced: the rest is ignored
                const std::size_t take = std::min(size, static_cast<std::size_t>(want));
                block.insert(block.end(), data, data + take);
                data += take;
                size -= take;
                if (block.size() == kBufferSize ||
                    received + static_cast<std::int64_t>(block.size()) == totalDownloadSize) {
                    writeBlock();
                }
            }
            return received < totalDownloadSize;
        };

        std::atomic<bool> cancel{false};
        request.cancel = &cancel;
        base::HttpClient::RangeResult result;
        {
            StopWatcher watcher(running, cancel);
            result = base::HttpClient::GetRange(
                request,
                [&](const base::HttpClient::RangeHead& head) {
                    return guarded([&] { return onHead(head); });
                },
                [&](const std::uint8_t* data, std::size_t size) {
                    return guarded([&] { return onChunk(data, size); });
                });
        }
        if (failure) std::rethrow_exception(failure);
        if (!interruptedSet && !running &&
            received + static_cast<std::int64_t>(block.size()) < totalDownloadSize) {
            // Stopped while the transfer waited for data.
            interrupted = DownloadResult::Stop;
            interruptedSet = true;
        }
        // Bytes that arrived stay on disk for the next attempt.
        if (!interruptedSet) writeBlock();

        if (interruptedSet) {
            file.reset();
            return interrupted;
        }
        if (received >= totalDownloadSize) {
            fsOut = std::move(file);
            return DownloadResult::Success;
        }
        std::string reason = headError;
        if (reason.empty() && result.head.statusCode != 0 && !result.head.IsSuccess()) {
            reason = "HTTP status " + std::to_string(result.head.statusCode);
        }
        if (reason.empty()) {
            reason = result.errorMessage.empty()
                         ? std::string(base::HttpRequestStateName(result.state)) +
                               " before the end of the package"
                         : result.errorMessage;
        }
        throw std::runtime_error(reason);
    } catch (const std::exception& e) {
        Log::Error(e.what());
        file.reset();
        return DownloadResult::Error;
    }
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
