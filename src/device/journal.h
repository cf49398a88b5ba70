#pragma once
// Everything the app asked of the stand-in phone, in order: host calls, host messages sent
// back, permission requests and answers, dialogs and their answers, network changes, URL
// opening and quitting. Tests read it; `WriteJsonLines` and `OpenFile` write it as one JSON
// object per line:
//
//   {"seq":3,"frame":12,"time":0.051,"thread":"main","kind":"call",
//    "class":"com.game.utils.URLHelper","method":"openURL","signature":"(Ljava/lang/String;)V",
//    "args":["https://..."],"result":null}
//
// `time` is real seconds since the journal began, `frame` the frame number the device last saw
// begin (0 before the first), `thread` "main" for the thread that made the device, the device
// thread's name ("host", "ui") on those, else "other". "error" appears when a call threw.
// Every operation is thread-safe.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/json.h"

namespace device {

struct JournalEntry {
    std::uint64_t seq = 0;
    std::int64_t frame = 0;
    double time = 0;
    std::string thread;
    std::string kind;  // call, message, permission, dialog, reachability, app
    std::string className;
    std::string method;
    std::string signature;
    base::Json args = base::Json::array();
    base::Json result;
    std::string error;

    base::Json ToJson() const;
};

class Journal {
  public:
    Journal();
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Adds a finished entry (seq, frame, time and thread are filled in); returns its seq.
    std::uint64_t Record(JournalEntry entry);
    // Adds an entry whose outcome is not known yet (a host call in progress), so what the
    // call does meanwhile lands after it; Complete fills in the outcome. Only completed
    // entries are written to the open file.
    std::uint64_t Begin(JournalEntry entry);
    void Complete(std::uint64_t seq, base::Json result, std::string error = {});

    std::vector<JournalEntry> Entries() const;
    // Entries of a class (and method, when given), in order.
    std::vector<JournalEntry> Find(std::string_view className, std::string_view method = {}) const;
    std::size_t Size() const;
    // Forgets the entries kept in memory (sequence numbers go on counting).
    void Clear();

    // Appends every entry so far, then each new one as it completes, to `file` (created or
    // truncated). False, with the reason in *error, when the file cannot be opened or written.
    // A write that fails later is said once as a warning, and the file is given up.
    bool OpenFile(const std::filesystem::path& file, std::string* error = nullptr);
    void CloseFile();
    // Writes the entries in memory to `file` at once.
    bool WriteJsonLines(const std::filesystem::path& file, std::string* error = nullptr) const;

    // The frame number the device saw begin; stamped on later entries.
    void SetFrame(std::int64_t frame);
    // The thread that counts as "main" (the one that made the device).
    void SetMainThread(std::thread::id id);

  private:
    void Stamp(JournalEntry& entry);
    // Empty, or the warning to log (outside the lock) when the file could not be written.
    std::string WriteLocked(const JournalEntry& entry);

    mutable std::mutex mutex_;
    struct Slot {
        JournalEntry entry;
        bool pending = false;  // waiting for Complete
    };
    std::deque<Slot> entries_;
    std::uint64_t nextSeq_ = 1;
    std::int64_t frame_ = 0;
    std::thread::id main_;
    std::chrono::steady_clock::time_point start_;
    std::FILE* file_ = nullptr;
    std::filesystem::path filePath_;
};

}  // namespace device
