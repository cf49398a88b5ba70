/*
 * Keeps an ordered, mutex-guarded log of device events in memory and mirrors finished ones to an
 * optional file. An entry arrives either whole through Record or in two steps, Begin and then
 * Complete with the number Begin returned. Both ways stamp the entry and append it under one lock,
 * so sequence numbers in the queue have no gaps, and Complete relies on that to find its slot.
 * File lines follow the order of completion: if entry 3 is begun and entry 4 recorded meanwhile, 4
 * is written before 3. Write failures come back as text and are logged after the lock is released.
 */
#include "device/journal.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "device/task_thread.h"
#include "engine/log.h"

namespace device {

base::Json JournalEntry::ToJson() const {
    base::Json j = base::Json::object();
    j["seq"] = seq;
    j["frame"] = frame;
    j["time"] = time;
    j["thread"] = thread;
    j["kind"] = kind;
    j["class"] = className;
    j["method"] = method;
    if (!signature.empty()) j["signature"] = signature;
    j["args"] = args;
    j["result"] = result;
    if (!error.empty()) j["error"] = error;
    return j;
}

Journal::Journal() : main_(std::this_thread::get_id()), start_(std::chrono::steady_clock::now()) {}

Journal::~Journal() {
    CloseFile();
}

// Call with mutex_ held and append the entry before releasing it; otherwise numbers could enter
// the queue out of order and break the lookup in Complete.
void Journal::Stamp(JournalEntry& entry) {
    entry.seq = nextSeq_++;
    entry.frame = frame_;
    entry.time = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // A task thread's own name takes precedence over the comparison with the main thread's id.
    const std::string& name = TaskThread::CurrentName();
    if (!name.empty())
        entry.thread = name;
    else
        entry.thread = std::this_thread::get_id() == main_ ? "main" : "other";
}

std::uint64_t Journal::Record(JournalEntry entry) {
    std::string warning;
    std::uint64_t seq = 0;
    {
        std::lock_guard lock(mutex_);
        Stamp(entry);
        warning = WriteLocked(entry);
        // Saved before the entry is moved into the queue.
        seq = entry.seq;
        entries_.push_back({std::move(entry), false});
    }
    if (!warning.empty()) engine::Log::Warning(warning);
    return seq;
}

std::uint64_t Journal::Begin(JournalEntry entry) {
    std::lock_guard lock(mutex_);
    Stamp(entry);
    const auto seq = entry.seq;
    entries_.push_back({std::move(entry), true});
    return seq;
}

void Journal::Complete(std::uint64_t seq, base::Json result, std::string error) {
    std::string warning;
    {
        std::lock_guard lock(mutex_);
        // Entries are in seq order, so the slot is found by offset from the oldest one kept.
        if (entries_.empty() || seq < entries_.front().entry.seq) return;
        // With entries 5, 6 and 7 kept, number 6 gives index 1. An entry dropped by Clear has a
        // number below the front, or finds the queue empty, and its outcome is discarded above.
        const auto index = seq - entries_.front().entry.seq;
        if (index >= entries_.size()) return;
        Slot& slot = entries_[index];
        // A second Complete for the same number changes nothing and writes no second line.
        if (!slot.pending) return;
        slot.entry.result = std::move(result);
        slot.entry.error = std::move(error);
        slot.pending = false;
        warning = WriteLocked(slot.entry);
    }
    if (!warning.empty()) engine::Log::Warning(warning);
}

// Returns copies, so callers can read them without the lock. Calls still in progress are included,
// with whatever result they were begun with, null by default.
std::vector<JournalEntry> Journal::Entries() const {
    std::lock_guard lock(mutex_);
    std::vector<JournalEntry> out;
    out.reserve(entries_.size());
    for (const auto& s : entries_) out.push_back(s.entry);
    return out;
}

std::vector<JournalEntry> Journal::Find(std::string_view className, std::string_view method) const {
    std::lock_guard lock(mutex_);
    std::vector<JournalEntry> out;
    for (const auto& s : entries_) {
        if (s.entry.className == className && (method.empty() || s.entry.method == method))
            out.push_back(s.entry);
    }
    return out;
}

std::size_t Journal::Size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

// Also drops calls in progress; their later Complete finds no slot and they do not reach the file.
void Journal::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

bool Journal::OpenFile(const std::filesystem::path& file, std::string* error) {
    std::lock_guard lock(mutex_);
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (!f) {
        if (error)
            *error = "cannot open device journal " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    // A write of nothing fails where no write can succeed (a device such as /dev/full), so
    // such a file is refused now rather than dropping every line later.
    if (::write(::fileno(f), "", 0) < 0) {
        if (error)
            *error = "cannot write device journal " + file.string() + ": " + std::strerror(errno);
        std::fclose(f);
        return false;
    }
    // The earlier file is replaced once the new one has passed both checks, so a failure above
    // leaves the journal writing where it was.
    if (file_) std::fclose(file_);
    file_ = f;
    filePath_ = file;
    for (const auto& s : entries_) {
        // Complete writes these when their outcome arrives; writing them now would put them in the
        // file twice.
        if (s.pending) continue;
        // On failure WriteLocked has already closed the file and cleared file_, so there is
        // nothing to close here.
        if (std::string failed = WriteLocked(s.entry); !failed.empty()) {
            if (error) *error = "cannot write device journal " + file.string();
            return false;
        }
    }
    return true;
}

void Journal::CloseFile() {
    std::lock_guard lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool Journal::WriteJsonLines(const std::filesystem::path& file, std::string* error) const {
    std::string text;
    // Entries takes the lock itself and mutex_ is not recursive, so this must not be called with
    // it held. The file is written from the copy, apart from the one OpenFile set up.
    for (const auto& e : Entries()) text += base::DumpJson(e.ToJson()) + "\n";
    std::FILE* f = std::fopen(file.c_str(), "w");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered data may reach the disk only at close, so a failed close counts as a failed write.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok && error) *error = "cannot write device journal " + file.string();
    return ok;
}

void Journal::SetFrame(std::int64_t frame) {
    std::lock_guard lock(mutex_);
    frame_ = frame;
}

void Journal::SetMainThread(std::thread::id id) {
    std::lock_guard lock(mutex_);
    main_ = id;
}

std::string Journal::WriteLocked(const JournalEntry& entry) {
    if (!file_) return {};
    const std::string line = base::DumpJson(entry.ToJson()) + "\n";
    // Flushed per line so a crash still leaves the calls that led to it on disk.
    if (std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fflush(file_) == 0)
        return {};
    // Said once: the file is given up, the entries stay in memory.
    const std::string why = std::strerror(errno);
    // The error text is taken before this call because fclose may change errno. Clearing file_
    // makes later calls return at the top, which keeps the warning to one.
    std::fclose(file_);
    file_ = nullptr;
    return "the device journal " + filePath_.string() + " cannot be written (" + why +
           "); no further calls are written to it";
}

}  // namespace device
