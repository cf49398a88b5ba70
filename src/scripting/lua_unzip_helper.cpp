#include "scripting/lua_unzip_helper.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "base/zip_archive.h"
#include "core/app_facade.h"
#include "core/event_def.h"
#include "core/event_manager.h"
#include "core/manager_name.h"
#include "core/thread_manager.h"
#include "engine/log.h"

namespace fs = std::filesystem;

namespace shell {

struct LuaUnzipHelper::Reporter {
    std::size_t bufferSize = 10240;
    // Called after every entry with count / total, in the extracting thread; may be empty.
    std::function<void(double)> progress;
};

namespace {

class UnzipError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string Quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

bool NamesNothing(std::string_view name) {
    return name.find_first_not_of("./\\") == std::string_view::npos;
}

// Where an entry goes: none for entries that write nothing (empty names, directories); an
// UnzipError for a name that could leave releasePath or an entry that is a symbolic link.
std::optional<fs::path> TargetOf(const fs::path& releasePath, const base::ZipEntry& entry) {
    const std::string_view name = entry.name;
    if (name.empty()) return std::nullopt;
    if (entry.isSymlink) throw UnzipError("entry " + Quoted(name) + " is a symbolic link");
    std::optional<fs::path> target = base::ZipArchive::SafeJoin(releasePath, name);
    if (!target) {
        const bool rooted = name.front() == '/' || name.front() == '\\';
        if (!rooted && NamesNothing(name) && name.find("..") == std::string_view::npos)
            return std::nullopt;
        throw UnzipError("entry " + Quoted(name) + " would be written outside the release path");
    }
    if (entry.isDirectory || name.back() == '/' || name.back() == '\\') return std::nullopt;
    return target;
}

std::vector<std::optional<fs::path>> PlanTargets(const fs::path& releasePath,
                                                 const base::ZipArchive& archive) {
    std::vector<std::optional<fs::path>> targets;
    targets.reserve(archive.EntryCount());
    for (const base::ZipEntry& entry : archive.Entries())
        targets.push_back(TargetOf(releasePath, entry));
    return targets;
}

// Refuses a target reached through a symbolic link below releasePath, which could point
// anywhere on the device.
void CheckNoLinkOnTheWay(const fs::path& releasePath, const fs::path& target,
                         std::string_view name) {
    fs::path at = releasePath;
    const fs::path rel = target.lexically_relative(releasePath);
    for (const fs::path& part : rel) {
        at /= part;
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(at, ec);
        if (ec || st.type() == fs::file_type::not_found) return;
        if (st.type() == fs::file_type::symlink && at != target)
            throw UnzipError("entry " + Quoted(name) +
                             " would be written through the symbolic link " + at.string());
    }
}

void WriteEntry(base::ZipArchive& archive, std::size_t index, const fs::path& releasePath,
                const fs::path& target, std::span<std::uint8_t> buffer) {
    const std::string& name = archive.Entries()[index].name;
    CheckNoLinkOnTheWay(releasePath, target, name);
    fs::create_directories(target.parent_path());
    std::error_code ec;
    if (fs::symlink_status(target, ec).type() != fs::file_type::not_found) fs::remove(target);

    auto reader = archive.Open(index);
    if (!reader) throw UnzipError("entry " + Quoted(name) + ": " + reader.Error());

    // A new file, never one reached through a link that appeared meanwhile.
    const int fd =
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw UnzipError("cannot create " + target.string() + ": " + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } closer{fd};

    for (;;) {
        auto n = reader->Read(buffer);
        if (!n) throw UnzipError("entry " + Quoted(name) + ": " + n.Error());
        if (*n == 0) break;
        std::size_t done = 0;
        while (done < *n) {
            const ssize_t w = ::write(fd, buffer.data() + done, *n - done);
            if (w < 0) {
                if (errno == EINTR) continue;
                throw UnzipError("cannot write " + target.string() + ": " + std::strerror(errno));
            }
            done += static_cast<std::size_t>(w);
        }
    }
    closer.fd = -1;
    if (::close(fd) != 0)
        throw UnzipError("cannot write " + target.string() + ": " + std::strerror(errno));
}

// Extracts every entry in archive order; throws on the first failure.
void ExtractArchive(base::ZipArchive& archive, const fs::path& releasePath, std::size_t bufferSize,
                    const std::function<void(double)>& progress) {
    const std::size_t total = archive.EntryCount();
    if (total == 0) return;
    // Every name is checked before the first byte is written.
    const auto targets = PlanTargets(releasePath, archive);
    std::vector<std::uint8_t> buffer(bufferSize);
    for (std::size_t i = 0; i < total; ++i) {
        if (targets[i]) WriteEntry(archive, i, releasePath, *targets[i], buffer);
        if (progress) progress(static_cast<double>(i + 1) / static_cast<double>(total));
    }
}

void ExtractAll(base::ByteView content, const fs::path& releasePath, std::size_t bufferSize,
                const std::function<void(double)>& progress) {
    auto archive = base::ZipArchive::OpenMemory(content);
    if (!archive) throw UnzipError(archive.Error());
    ExtractArchive(*archive, releasePath, bufferSize, progress);
}

ThreadManager* Threads() {
    auto* tm = AppFacade::Instance().GetManager<ThreadManager>(ManagerName::Thread);
    if (tm == nullptr) throw std::runtime_error("no thread manager to run the extraction");
    return tm;
}

EventManager* Events() {
    return AppFacade::Instance().GetManager<EventManager>(ManagerName::Event);
}

}  // namespace

bool LuaUnzipHelper::Extract(const Source& source, const fs::path& releasePath,
                             const Reporter& report) {
    try {
        fs::create_directories(releasePath);
        if (source.file != nullptr) {
            auto archive = base::ZipArchive::OpenFile(*source.file);
            if (!archive) throw UnzipError(archive.Error());
            ExtractArchive(*archive, releasePath, report.bufferSize, report.progress);
        } else {
            ExtractAll(source.bytes, releasePath, report.bufferSize, report.progress);
        }
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("unzip error ") + e.what());
        return false;
    }
}

namespace {

LuaUnzipHelper::ProgressCallback SyncProgress(const LuaUnzipHelper::ProgressCallback& callback) {
    EventManager* events = Events();
    return [&callback, events](double p) {
        if (callback) callback(p);
        if (events != nullptr) events->DispatchEvent(EventDef::UNZIP_PROGRESS, p);
    };
}

}  // namespace

bool LuaUnzipHelper::StartUnzipJobSync(base::ByteView zipContent, const std::string& releasePath,
                                       const ProgressCallback& progressCallBack) {
    Reporter report;
    report.progress = SyncProgress(progressCallBack);
    return Extract(Source{zipContent}, releasePath, report);
}

bool LuaUnzipHelper::StartUnzipFileSync(const fs::path& zipFile, const std::string& releasePath,
                                        const ProgressCallback& progressCallBack) {
    Reporter report;
    report.progress = SyncProgress(progressCallBack);
    return Extract(Source{{}, &zipFile}, releasePath, report);
}

std::shared_ptr<ThreadJob> LuaUnzipHelper::StartUnzipThreadJob(base::Bytes zipContent,
                                                               const std::string& releasePath,
                                                               ProgressCallback progressCallBack) {
    ThreadManager* threads = Threads();
    EventManager* events = Events();
    // The callback may hold a script function: it is only ever called, copied and released
    // on the main thread; the worker passes the shared holder along.
    auto callback = std::make_shared<const ProgressCallback>(std::move(progressCallBack));
    auto content = std::make_shared<const base::Bytes>(std::move(zipContent));
    return threads->SetJob(
        [threads, events, callback, content, path = fs::path(releasePath)]() mutable {
            Reporter report;
            report.progress = [&](double p) {
                if (*callback) threads->ExecuteOnMainThread([callback, p] { (*callback)(p); });
                if (events != nullptr) events->DispatchEvent(EventDef::UNZIP_PROGRESS, p);
            };
            const bool ok = Extract(Source{*content}, path, report);
            threads->ExecuteOnMainThread([keep = std::move(callback)] {});
            return ok;
        });
}

std::shared_ptr<ThreadJob> LuaUnzipHelper::StartUnzipJob(base::Bytes zipContent,
                                                         const std::string& releasePath) {
    ThreadManager* threads = Threads();
    const fs::path path(releasePath);
    fs::create_directories(path);
    engine::Log::Error(releasePath);
    // Plain files only; links are removed as links, never followed.
    for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
        const fs::file_type type = entry.symlink_status().type();
        if (type != fs::file_type::directory) fs::remove(entry.path());
    }
    auto content = std::make_shared<const base::Bytes>(std::move(zipContent));
    return threads->SetJob([content, path] {
        try {
            ExtractAll(*content, path, 2048, {});
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string("unzip error ") + e.what());
        }
    });
}

}  // namespace shell
