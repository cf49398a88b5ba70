/*
 * These tests drive PackageJob end to end against a loopback HTTP server that can be told, request
 * by request, to fail, lie about ranges, stall or cut the connection. The fixture builds a zip in
 * memory, puts it on that server and runs the job, while the callbacks in the job's config record
 * its messages, sleeps and log lines for later checks. Sleeps are faked, and a hook on them lets a
 * test act at an exact point of a download, such as between two reads. The job's run flags are
 * static and so shared by the whole process, which is why they are set back around tests. A last
 * table checks the mobile-data rule by itself, with neither a server nor a job.
 */
#include "update/package_job.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "base/md5.h"
#include "base/zip_extractor.h"
#include "base/zip_writer.h"
#include "core/events_test_env.h"
#include "engine/log.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using shell::DownloadResult;
using shell::PackageJob;
using shell::ScriptValue;
using Msg = PackageJob::MessageId;
using engine::NetworkReachability;

// How the server answers one request for a package.
enum class Answer {
    Serve,           // honours the range (206 from an offset, 200 from the start)
    Error500,        // HTTP failure
    IgnoreRange,     // the whole file with 200, whatever was asked
    WrongStart,      // 206 whose Content-Range starts one byte after the asked offset
    NotSatisfiable,  // 416
    Hold,            // clears PackageJob::running, then sends nothing until released (or 20 s)
    Trickle,         // ten bytes every 20 ms (500 bytes a second), then drops after 5 s
};

// One scripted answer. The cut is looked at after the switch in Handle, so it has an effect for
// Serve and WrongStart, while the other answers return before reaching it.
struct Script {
    Answer answer = Answer::Serve;
    // Serve: cut the connection after this many body bytes.
    std::optional<std::size_t> cutAfter;
};

// A loopback package server that follows a script of answers, then serves normally.
class PackageServer {
  public:
    // The port is bound before the thread starts, so BaseUrl() is valid as soon as the constructor
    // returns.
    PackageServer() {
        server_.Get(R"(/pkg/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            Handle(req, res);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits for the listener for at most 500 rounds of 2 ms, about one second, and then goes
        // on either way.
        for (int i = 0; i < 500 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~PackageServer() {
        // Held answers are let go first. Otherwise a handler still waiting in Hold could keep the
        // listener thread, and with it the join below, busy for up to 20 seconds.
        Release();
        server_.stop();
        thread_.join();
    }

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/pkg"; }
    // Replaces a file already stored under the name, which lets a test swap a bad package for a
    // good one between two runs.
    void Put(const std::string& name, std::string content) {
        std::lock_guard lock(mutex_);
        files_[name] = std::move(content);
    }
    // Queues one answer. Requests take answers from the front in the order of these calls, and
    // once the queue is empty they get a plain Serve.
    void Then(Script s) {
        std::lock_guard lock(mutex_);
        script_.push_back(s);
    }
    // Ends every hold; the held answers then drop their connections.
    void Release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        wake_.notify_all();
    }
    // True while at least one Hold answer is waiting, that is, neither released nor timed out.
    bool Holding() const {
        std::lock_guard lock(mutex_);
        return holding_ > 0;
    }
    // The Range header of every request in order ("" when none was sent).
    std::vector<std::string> Ranges() const {
        std::lock_guard lock(mutex_);
        return ranges_;
    }

  private:
    // Logs the request, takes the next scripted answer and copies the file under the lock, then
    // shapes the reply without it. Working on a copy keeps mutex_ free while a slow reply is being
    // sent, so the test can still call Ranges() or Release().
    void Handle(const httplib::Request& req, httplib::Response& res) {
        Script s;
        std::string body;
        {
            std::lock_guard lock(mutex_);
            // Recorded before anything can fail, so refused requests and those for unknown names
            // show up in Ranges() as well.
            ranges_.push_back(req.has_header("Range") ? req.get_header_value("Range") : "");
            if (!script_.empty()) {
                // The answer is used up even if the name turns out to be unknown and the reply is
                // a 404.
                s = script_.front();
                script_.pop_front();
            }
            auto it = files_.find(req.matches[1]);
            if (it == files_.end()) {
                res.status = 404;
                return;
            }
            body = it->second;
        }
        std::size_t offset = 0;
        if (req.has_header("Range")) {
            const std::string r = req.get_header_value("Range");  // "bytes=N-"
            // Skips the six characters of "bytes=", and stoull stops at the dash: "bytes=30000-"
            // gives 30000.
            offset = std::stoull(r.substr(6));
        }
        // Answer ranges here, not through the library, so every fault can be shaped.
        const_cast<httplib::Request&>(req).ranges.clear();
        switch (s.answer) {
            case Answer::Error500:
                res.status = 500;
                res.set_content("boom", "text/plain");
                return;
            case Answer::NotSatisfiable:
                res.status = 416;
                res.set_header("Content-Range", "bytes */" + std::to_string(body.size()));
                return;
            case Answer::IgnoreRange:
                res.status = 200;
                res.set_content(body, "application/zip");
                return;
            case Answer::Hold:
                // The provider runs once the reply is being sent. It waits on mutex_ through the
                // condition variable, which gives the lock up meanwhile, so Release() and
                // Holding() can get in. Returning false breaks off the reply without a single body
                // byte.
                res.set_content_provider(body.size(), "application/zip",
                                         [this](std::size_t, std::size_t, httplib::DataSink&) {
                                             std::unique_lock lock(mutex_);
                                             // Counted before running is cleared. By the time the
                                             // job can notice the stop, Holding() is already true.
                                             ++holding_;
                                             PackageJob::running = false;
                                             wake_.wait_for(lock, std::chrono::seconds(20),
                                                            [this] { return released_; });
                                             --holding_;
                                             return false;
                                         });
                return;
            case Answer::Trickle: {
                // The provider's offset counts from the start of this part, not of the file, so a
                // resumed request continues correctly.
                const std::string part = body.substr(std::min(offset, body.size()));
                // A limit for the case that the client never gives up: the transfer is dropped
                // after five seconds instead of trickling through the whole package.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                res.set_content_provider(
                    part.size(), "application/zip",
                    [part, until](std::size_t off, std::size_t, httplib::DataSink& sink) {
                        if (std::chrono::steady_clock::now() > until) return false;
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        sink.write(part.data() + off, std::min<std::size_t>(10, part.size() - off));
                        return true;
                    });
                return;
            }
            case Answer::WrongStart:
                // Shifts header and body together: asked for byte 30000, the reply says it starts
                // at 30001 and does. A client that appended it without checking Content-Range
                // would lose one byte.
                offset += 1;
                [[fallthrough]];
            case Answer::Serve:
                break;
        }
        // substr throws when its start lies past the end, so the offset is capped and a request
        // beyond the file gets an empty body.
        std::string part = body.substr(std::min(offset, body.size()));
        if (req.has_header("Range")) {
            res.status = 206;
            // The last position is inclusive, hence size minus one: for 100 bytes asked from 40
            // this gives "bytes 40-99/100".
            res.set_header("Content-Range", "bytes " + std::to_string(offset) + "-" +
                                                std::to_string(body.size() - 1) + "/" +
                                                std::to_string(body.size()));
        }
        if (!s.cutAfter) {
            res.set_content(part, "application/zip");
            return;
        }
        // The reply still announces the full length of the part. With a cut of 25000 the first
        // call writes 25000 bytes and the second, at offset 25000, returns false, so the client
        // sees a body that ends too early.
        const std::size_t cut = *s.cutAfter;
        res.set_content_provider(
            part.size(), "application/zip",
            [part, cut](std::size_t off, std::size_t, httplib::DataSink& sink) {
                if (off >= cut) return false;  // drop the connection
                // A cut beyond the end of the part sends the whole part, as the smaller of the two
                // lengths counts.
                const std::size_t n = std::min(cut, part.size()) - off;
                sink.write(part.data() + off, n);
                return true;
            });
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // Guards the members below it. It is mutable so that the const getters can lock it, and it
    // also serves as the lock for wake_.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
    int holding_ = 0;
    std::map<std::string, std::string> files_;
    std::deque<Script> script_;
    std::vector<std::string> ranges_;
};

std::string Upper(std::string s) {
    // The cast to unsigned char matters, since toupper is undefined for negative values other than
    // EOF.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Bytes that do not compress, so the stored archive is as large as its content.
std::string Noise(std::size_t n, std::uint32_t seed) {
    std::string s(n, '\0');
    for (auto& c : s) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

// A stored archive of about 50000 bytes with a script and a data file in a sub-folder.
std::string MakePackage(const std::string& mainLua = "return 2") {
    auto zip = base::ZipWriter::CreateInMemory();
    EXPECT_TRUE(zip.IsOk());
    EXPECT_TRUE(zip->AddBytes("lua64/Main.lua", mainLua, base::ZipCompression::Store));
    // Size and seed must stay equal to those in ExpectApplied, which builds the same noise again
    // to compare. The length also matters to the tests that cut or resume at 20480, 25000 and
    // 30000 bytes, all inside this entry.
    EXPECT_TRUE(zip->AddBytes("res/big.bin", Noise(50000, 7), base::ZipCompression::Store));
    auto bytes = zip->CloseToBytes();
    EXPECT_TRUE(bytes.IsOk());
    return std::string(bytes->begin(), bytes->end());
}

// An update package as brakmor-pack can make one: its own version file comes first in archive
// order, then a script and a bundle.
std::string PackageWithVersionFirst(const std::string& bundle) {
    auto zip = base::ZipWriter::CreateInMemory();
    // The same number as RunOne's default version, so the file reads 2 after a good pass whether
    // it came from the archive or from the job.
    EXPECT_TRUE(zip->AddBytes("res/version.txt", std::string("2"), base::ZipCompression::Store));
    EXPECT_TRUE(
        zip->AddBytes("lua64/Main.lua", std::string("return 2"), base::ZipCompression::Store));
    EXPECT_TRUE(zip->AddBytes("ui/panel.bundle", bundle, base::ZipCompression::Store));
    auto bytes = zip->CloseToBytes();
    EXPECT_TRUE(bytes.IsOk());
    return std::string(bytes->begin(), bytes->end());
}

// Every file below `root`, relative, sorted.
std::vector<std::string> FilesBelow(const fs::path& root) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec))
        if (!it->is_directory())
            out.push_back(it->path().lexically_relative(root).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

// Gives lower-case hex, the form in which the job compares checksums.
std::string Md5Of(const std::string& s) {
    return base::Md5::HexLower(base::Md5::Compute(s));
}

// A file that cannot be read gives a marker text instead of an error, so a comparison fails with a
// readable difference and the test goes on.
std::string ReadFile(const fs::path& p) {
    auto t = base::ReadAllText(p);
    return t.IsOk() ? t.Value() : std::string("<missing>");
}

// One call of the job's send callback, kept in the order of arrival.
struct Sent {
    int message;
    std::vector<ScriptValue> param;
};

class PackageJobTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // These flags are static members of PackageJob and would otherwise carry over from the
        // test before. Since running starts out false here and plain runs are expected to succeed,
        // Run has to raise it by itself.
        PackageJob::running = false;
        PackageJob::downloading = false;
        PackageJob::pauseDownload = false;
        PackageJob::useMobileData = false;
        PackageJob::curDownLoadSize = 0;
        PackageJob::m_DownloadCount = 0;
        logId_ = engine::Log::AddListener(
            [this](const std::string& m, const std::string&, engine::LogType t) {
                std::lock_guard lock(mutex_);
                logs_.push_back({m, t});
            });
        job_ = MakeJob();
        package_ = MakePackage();
        server_.Put("p1.zip", package_);
    }
    // The listener holds a pointer to this fixture, so it must be gone before the fixture is
    // destroyed.
    void TearDown() override { engine::Log::RemoveListener(logId_); }

    // A fresh job, as after a restart of the application (no hasher state carried over).
    std::unique_ptr<PackageJob> MakeJob() {
        PackageJob::Config c;
        c.dataDir = dir_.Path() / "data";
        c.downLoadUrl = server_.BaseUrl();
        c.send = [this](int m, std::vector<ScriptValue> p) {
            std::lock_guard lock(mutex_);
            sent_.push_back({m, std::move(p)});
        };
        c.reachability = [this] { return reach_.load(); };
        // Nothing really sleeps: the wait is written down and returns at once, so retry pauses and
        // hold polls cost no time. The tests tell the waits apart by length: 1 ms between reads,
        // 100 ms while held, 2000 ms before a retry.
        c.sleep = [this](std::chrono::milliseconds d) {
            {
                std::lock_guard lock(mutex_);
                sleeps_.push_back(d);
            }
            // Called after the lock is released, because a hook may lock mutex_ itself, as the
            // abort test does. The mutex is not recursive, so calling it under the lock would
            // hang.
            if (onSleep_) onSleep_(d);
        };
        return std::make_unique<PackageJob>(std::move(c));
    }

    fs::path Data() const { return dir_.Path() / "data"; }
    // Runs the job on the calling thread with p1.zip as its one package. The announced size is
    // that of package_ at this moment, so a test that changes package_ must also Put the new bytes
    // on the server.
    bool RunOne(const std::string& md5, int version = 2) {
        return job_->Run({{"p1.zip", static_cast<std::int64_t>(package_.size()), md5}}, 0, version);
    }
    // Leaves out the progress messages Download and Unzip unless asked, so that a test can compare
    // the exact sequence of the remaining ones without depending on the number of blocks.
    std::vector<int> Messages(bool withProgress = false) {
        std::lock_guard lock(mutex_);
        std::vector<int> out;
        for (const auto& s : sent_) {
            if (!withProgress && (s.message == int(Msg::Download) || s.message == int(Msg::Unzip)))
                continue;
            out.push_back(s.message);
        }
        return out;
    }
    // Counts the 2000 ms waits, which stand for failed attempts that were followed by another one.
    // The failure that ends a package adds none.
    int RetrySleeps() {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (auto d : sleeps_) n += d == std::chrono::milliseconds(2000);
        return n;
    }
    // The whole line and its type must match; LoggedError below is the looser check.
    bool Logged(const std::string& text, engine::LogType type) {
        std::lock_guard lock(mutex_);
        for (const auto& [m, t] : logs_)
            if (m == text && t == type) return true;
        return false;
    }
    // An error line starting with `prefix` and holding `part`.
    bool LoggedError(const std::string& prefix, const std::string& part = "") {
        std::lock_guard lock(mutex_);
        for (const auto& [m, t] : logs_)
            if (t == engine::LogType::Error && m.rfind(prefix, 0) == 0 &&
                m.find(part) != std::string::npos)
                return true;
        return false;
    }
    // Holds after a run that worked with the package of MakePackage: both entries are in place,
    // the archive is deleted, and the version file has the number given to Run.
    void ExpectApplied(int version = 2) {
        EXPECT_EQ(ReadFile(Data() / "lua64/Main.lua"), "return 2");
        EXPECT_EQ(ReadFile(Data() / "res/big.bin"), Noise(50000, 7));
        EXPECT_FALSE(fs::exists(Data() / "p1.zip"));
        EXPECT_EQ(ReadFile(Data() / "res/version.txt"), std::to_string(version));
        EXPECT_FALSE(PackageJob::downloading);
    }
    // Expects no version file at all, so it suits tests that began without one. Those that start
    // from version "1" compare the file list and the content instead.
    void ExpectRejected() {
        EXPECT_FALSE(fs::exists(Data() / "p1.zip"));
        EXPECT_FALSE(fs::exists(Data() / "lua64/Main.lua"));
        EXPECT_FALSE(fs::exists(Data() / "res/version.txt"));
        EXPECT_FALSE(PackageJob::downloading);
    }
    void WritePartial(const std::string& bytes) {
        fs::create_directories(Data());
        // The stream is a temporary that is closed at the end of this statement, so the bytes are
        // on disk before the job looks at them.
        std::ofstream(Data() / "p1.zip", std::ios::binary) << bytes;
    }

    // Declared before the job, as is the server, so both are still there while the job is
    // destroyed.
    testsupport::TempDir dir_{"package-job"};
    PackageServer server_;
    std::string package_;
    std::unique_ptr<PackageJob> job_;
    // Atomic and read on every call of the callback, so a change of network is seen by the job's
    // next query.
    std::atomic<NetworkReachability> reach_{NetworkReachability::ReachableViaLocalAreaNetwork};
    std::function<void(std::chrono::milliseconds)> onSleep_;
    std::mutex mutex_;
    std::vector<Sent> sent_;
    std::vector<std::chrono::milliseconds> sleeps_;
    std::vector<std::pair<std::string, engine::LogType>> logs_;
    engine::Log::ListenerId logId_ = 0;
};

TEST_F(PackageJobTest, DownloadsVerifiesUnpacksAndRecordsTheVersion) {
    ASSERT_TRUE(RunOne(Md5Of(package_), 7));
    ExpectApplied(7);
    // One request and no Range header: a download from nothing asks for the whole file.
    EXPECT_EQ(server_.Ranges(), std::vector<std::string>{""});
    EXPECT_EQ(Messages(), (std::vector<int>{int(Msg::DownloadSucc), int(Msg::Finish)}));
    EXPECT_TRUE(Logged("UpdatePackage  p1.zip", engine::LogType::Log));
    // Progress: starts at 0 and moves in whole transfer blocks up to the total.
    std::vector<std::int64_t> progress;
    for (const auto& s : sent_)
        if (s.message == int(Msg::Download)) progress.push_back(*s.param[0].Get<std::int64_t>());
    // An assertion that ends the test, since the checks below read the second element.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress[1], 20480);
    EXPECT_EQ(progress.back(), static_cast<std::int64_t>(package_.size()));
    // Unpacking reports the fraction of entries done, between DownloadSucc and Finish.
    std::vector<double> unzip;
    bool afterSucc = false, beforeFinish = true;
    for (const auto& s : sent_) {
        if (s.message == int(Msg::DownloadSucc)) afterSucc = true;
        if (s.message == int(Msg::Finish)) beforeFinish = false;
        if (s.message != int(Msg::Unzip)) continue;
        EXPECT_TRUE(afterSucc && beforeFinish);
        unzip.push_back(*s.param[0].Get<double>());
    }
    // Two entries give 1/2 and 2/2. Both fractions are exact in binary, so comparing doubles for
    // equality is sound here.
    EXPECT_EQ(unzip, (std::vector<double>{0.5, 1.0}));
}

// The new job has no hash state for the first 30000 bytes. The checksum covers the whole archive,
// so the run can succeed only if those bytes are read back from disk and hashed ahead of the
// downloaded rest.
TEST_F(PackageJobTest, PartialArchiveIsRehashedFromDiskAndResumedAfterRestart) {
    WritePartial(package_.substr(0, 30000));
    job_ = MakeJob();
    ASSERT_TRUE(RunOne(Md5Of(package_)));
    EXPECT_EQ(server_.Ranges(), std::vector<std::string>{"bytes=30000-"});
    ExpectApplied();
}

TEST_F(PackageJobTest, CompleteArchiveOnDiskIsAppliedWithoutARequest) {
    WritePartial(package_);
    ASSERT_TRUE(RunOne(Md5Of(package_)));
    EXPECT_TRUE(server_.Ranges().empty());
    ExpectApplied();
}

// Five bytes too many leave nothing to request, so the download counts as done and DownloadSucc
// goes out. That message therefore speaks of the amount of data, not of its correctness; the
// mismatch follows as ZipError.
TEST_F(PackageJobTest, ArchiveLongerThanAnnouncedIsAChecksumFailure) {
    WritePartial(package_ + "extra");
    EXPECT_FALSE(RunOne(Md5Of(package_)));
    EXPECT_TRUE(server_.Ranges().empty());
    EXPECT_EQ(Messages(), (std::vector<int>{int(Msg::DownloadSucc), int(Msg::ZipError)}));
    EXPECT_TRUE(Logged("download md5 error", engine::LogType::Error));
    ExpectRejected();
}

// The comparison is case-sensitive against lower-case hex, so a correct checksum in capitals is
// treated like a wrong one: the archive is deleted and nothing gets unpacked.
TEST_F(PackageJobTest, UpperCaseChecksumNeverMatches) {
    EXPECT_FALSE(RunOne(Upper(Md5Of(package_))));
    EXPECT_EQ(Messages(), (std::vector<int>{int(Msg::DownloadSucc), int(Msg::ZipError)}));
    EXPECT_TRUE(Logged("download md5 error", engine::LogType::Error));
    ExpectRejected();
    // The failed package starts over from nothing on the next pass.
    ASSERT_TRUE(RunOne(Md5Of(package_)));
    ExpectApplied();
}

// Four refusals, a transfer cut at 25000 bytes, four more refusals and then success make nine
// failures over ten requests. Six failures in a row would end the package, so this passes only
// because the arriving data sets the count back. After that the cut and the four refusals make
// five, just below the limit.
TEST_F(PackageJobTest, DataArrivingAfterFourFailuresResetsTheAttemptCounter) {
    for (int i = 0; i < 4; ++i) server_.Then({Answer::Error500, std::nullopt});
    server_.Then({Answer::Serve, 25000});
    for (int i = 0; i < 4; ++i) server_.Then({Answer::Error500, std::nullopt});
    ASSERT_TRUE(RunOne(Md5Of(package_)));
    EXPECT_EQ(RetrySleeps(), 9);  // 8 refused + the cut connection
    const auto ranges = server_.Ranges();
    ASSERT_EQ(ranges.size(), 10u);
    EXPECT_EQ(ranges[4], "");
    // 25000 is one block of 20480 plus 4520 bytes, so the incomplete last block has to be written
    // too before the retry.
    EXPECT_EQ(ranges[5], "bytes=25000-");  // every byte that arrived reached the disk
    EXPECT_EQ(ranges[9], "bytes=25000-");
    EXPECT_EQ(Messages(), (std::vector<int>{int(Msg::DownloadSucc), int(Msg::Finish)}));
    ExpectApplied();
}

// Six attempts have five pauses between them, as no pause follows the last. A failed download also
// goes through the checksum error: DownloadFailed comes first, then ZipError.
TEST_F(PackageJobTest, SixFailuresInARowEndThePackage) {
    for (int i = 0; i < 6; ++i) server_.Then({Answer::Error500, std::nullopt});
    EXPECT_FALSE(RunOne(Md5Of(package_)));
    EXPECT_EQ(RetrySleeps(), 5);
    EXPECT_EQ(server_.Ranges().size(), 6u);
    EXPECT_EQ(Messages(), (std::vector<int>{int(Msg::DownloadFailed), int(Msg::ZipError)}));
    EXPECT_TRUE(Logged("download md5 error", engine::LogType::Error));
    ExpectRejected();
}

// Each answer below is a failed attempt; the retry then gets a correct answer.
// Rows print as their names in test names and failures.
using testsupport::PrintTo;

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must differ between rows.
struct BadAnswerCase {
    const char* name;
    Answer answer;
};
class PackageJobBadAnswerTest : public PackageJobTest,
                                public ::testing::WithParamInterface<BadAnswerCase> {};

TEST_P(PackageJobBadAnswerTest, IsAnErrorAttemptAndTheRetryResumes) {
    WritePartial(package_.substr(0, 30000));
    job_ = MakeJob();
    server_.Then({GetParam().answer, std::nullopt});
    ASSERT_TRUE(RunOne(Md5Of(package_)));
    EXPECT_EQ(RetrySleeps(), 1);
    // The second request asks from the same offset, which shows that the bad answer added nothing
    // to the file. For WrongStart this matters most, as its body looks usable but is shifted by
    // one byte.
    EXPECT_EQ(server_.Ranges(), (std::vector<std::string>{"bytes=30000-", "bytes=30000-"}));
    ExpectApplied();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PackageJobBadAnswerTest,
    ::testing::Values(BadAnswerCase{"WrongContentRangeStart", Answer::WrongStart},
                      BadAnswerCase{"RangeNotSatisfiable", Answer::NotSatisfiable},
                      BadAnswerCase{"ServerError", Answer::Error500}),
    [](const auto& info) { return std::string(info.param.name); });

// A 200 reply holds the file from byte 0, so the job has to drop the 30000 old bytes and their
// hash and write from the start. This is no failed attempt: one request is enough and no retry
// pause occurs.
TEST_F(PackageJobTest, WholeBodyAnswerToARangedRequestRestartsTheFile) {
    // A partial file that does not belong to the package: appending to it could never verify.
    WritePartial(std::string(30000, 'x'));
    job_ = MakeJob();
    server_.Then({Answer::IgnoreRange, std::nullopt});
    ASSERT_TRUE(RunOne(Md5Of(package_)));
    EXPECT_EQ(server_.Ranges(), std::vector<std::string>{"bytes=30000-"});
    EXPECT_EQ(RetrySleeps(), 0);
    ExpectApplied();
}

// Clearing running gives the package up: the partial file goes and ZipError is sent, without a
// DownloadFailed before it. Abort, tested further down, differs by keeping the file and staying
// silent.
TEST_F(PackageJobTest, StoppedDownloadDeletesThePartialArchive) {
    // The first read's pause is the moment the scripts clear `running`.
    onSleep_ = [](std::chrono::milliseconds d) {
        if (d == std::chrono::milliseconds(1)) PackageJob::running = false;
    };
    EXPECT_FALSE(RunOne(Md5Of(package_)));
    EXPECT_EQ(Messages(), std::vector<int>{int(Msg::ZipError)});
    ExpectRejected();
}

TEST_F(PackageJobTest, StopEndsATransferWaitingOnASilentServer) {
    // The server clears `running` from its own thread and then sends nothing: no byte ever
    // reaches the job, so only the stop itself can end the wait, long before the server's
    // hold (or the read time-out) would.
    server_.Then({Answer::Hold, std::nullopt});
    EXPECT_FALSE(RunOne(Md5Of(package_)));
    // The server is still waiting at this point, so it was not the end of its hold that let Run
    // return.
    EXPECT_TRUE(server_.Holding());
    server_.Release();
    EXPECT_EQ(server_.Ranges().size(), 1u);
    EXPECT_EQ(RetrySleeps(), 0);
    EXPECT_EQ(Messages(), std::vector<int>{int(Msg::ZipError)});
    ExpectRejected();
}

TEST_F(PackageJobTest, LargePackageOnCarrierDataIsHeldBeforeItsFirstRequest) {
    // The size of the package in progress is only known inside the job, so the job applies the
    // rule itself before the first attempt; the abort of a quit then ends the hold.
    reach_ = NetworkReachability::ReachableViaCarrierDataNetwork;
    // The sleep is faked, so the hold is measured in polls: the third 100 ms wait calls Abort,
    // without which the job would go on polling.
    int holdPolls = 0;
    onSleep_ = [&](std::chrono::milliseconds d) {
        if (d == std::chrono::milliseconds(100) && ++holdPolls == 3) job_->Abort();
    };
    WritePartial(package_.substr(0, 30000));
    // The announced size is exactly the threshold although the archive has only some 50000 bytes.
    // The rule goes by the announced number, so no large file is needed.
    EXPECT_FALSE(job_->Run({{"p1.zip", PackageJob::kMobileDataThreshold, Md5Of(package_)}}, 0, 2));
    EXPECT_EQ(holdPolls, 3);
    EXPECT_TRUE(server_.Ranges().empty());
    // Three polls but one message, and no progress message either, although progress is included
    // in this list.
    EXPECT_EQ(Messages(true), std::vector<int>{int(Msg::DownloadUseMobileData)});
    EXPECT_EQ(ReadFile(Data() / "p1.zip"), package_.substr(0, 30000));
    EXPECT_FALSE(fs::exists(Data() / "res/version.txt"));
    EXPECT_FALSE(PackageJob::downloading);
}

TEST_F(PackageJobTest, AbortDuringATransferKeepsThePartialArchiveAndSendsNothingMore) {
    std::size_t sentAtAbort = 0;
    onSleep_ = [&](std::chrono::milliseconds d) {
        // The check of Aborted() keeps a later read pause from taking the count again, which would
        // hide messages sent after the abort.
        if (d == std::chrono::milliseconds(1) && !job_->Aborted()) {
            job_->Abort();
            std::lock_guard lock(mutex_);
            sentAtAbort = sent_.size();
        }
    };
    EXPECT_FALSE(RunOne(Md5Of(package_)));
    EXPECT_EQ(server_.Ranges().size(), 1u);
    EXPECT_EQ(RetrySleeps(), 0);
    {
        std::lock_guard lock(mutex_);
        EXPECT_EQ(sent_.size(), sentAtAbort);
    }
    const std::string kept = ReadFile(Data() / "p1.zip");
    // The abort comes in the pause after a read, so at least one full block must have been kept.
    // What is kept must also be an exact beginning of the package, or a later run could not resume
    // from it.
    EXPECT_GE(kept.size(), PackageJob::kBufferSize);
    EXPECT_LT(kept.size(), package_.size());
    EXPECT_EQ(kept, package_.substr(0, kept.size()));
    EXPECT_FALSE(fs::exists(Data() / "res/version.txt"));
}

TEST_F(PackageJobTest, PausedDownloadWaitsAndResumesWhereItStopped) {
    int holdPolls = 0;
    onSleep_ = [&](std::chrono::milliseconds d) {
        // Pauses at the first read only. By the time reads go on, holdPolls is 3, so the condition
        // no longer holds and the download runs to its end.
        if (d == std::chrono::milliseconds(1) && holdPolls == 0) PackageJob::pauseDownload = true;
        if (d == std::chrono::milliseconds(100) && ++holdPolls == 3)
            PackageJob::pauseDownload = false;
    };
    ASSERT_TRUE(RunOne(Md5Of(package_)));
    EXPECT_EQ(holdPolls, 3);
    // Pausing drops the connection after the first block of 20480 bytes, and a second request
    // picks up from there. It does not count as a failure, so there is no retry pause.
    EXPECT_EQ(server_.Ranges(), (std::vector<std::string>{"", "bytes=20480-"}));
    EXPECT_EQ(RetrySleeps(), 0);
    ExpectApplied();
}

TEST_F(PackageJobTest, UnsafeEntryFailsTheUnpackAndWritesNothingOutside) {
    auto zip = base::ZipWriter::CreateInMemory();
    ASSERT_TRUE(
        zip->AddBytes("lua64/Main.lua", std::string("return 2"), base::ZipCompression::Store));
    // Taken relative to the data folder, this name would land beside it in the temporary folder,
    // which is where the test looks. The harmless entry comes first to show that it is not left
    // behind either.
    ASSERT_TRUE(zip->AddBytes("../escaped.txt", std::string("out"), base::ZipCompression::Store));
    auto bytes = zip->CloseToBytes();
    ASSERT_TRUE(bytes.IsOk());
    package_.assign(bytes->begin(), bytes->end());
    server_.Put("p1.zip", package_);
    EXPECT_FALSE(RunOne(Md5Of(package_)));
    EXPECT_FALSE(fs::exists(dir_.Path() / "escaped.txt"));
    EXPECT_TRUE(LoggedError("unzip error ", "\"../escaped.txt\""));
    EXPECT_EQ(Messages(), (std::vector<int>{int(Msg::DownloadSucc), int(Msg::UnzipFailed)}));
    ExpectRejected();
}

// Here the checksum matches the bytes, so the run gets past verification and fails while opening
// the archive. That is reported as UnzipFailed, where a wrong checksum gives ZipError.
TEST_F(PackageJobTest, VerifiedArchiveThatIsNoZipFailsTheUnpack) {
    package_ = Noise(30000, 3);
    server_.Put("p1.zip", package_);
    EXPECT_FALSE(RunOne(Md5Of(package_)));
    EXPECT_EQ(Messages(), (std::vector<int>{int(Msg::DownloadSucc), int(Msg::UnzipFailed)}));
    EXPECT_TRUE(LoggedError("unzip error "));
    ExpectRejected();
}

TEST_F(PackageJobTest, FullDiskEndsThePackageAndTheNextPassAppliesIt) {
    // Every write to the archive fails with "no space left on device".
    fs::create_directories(Data());
    // On Linux this device refuses every write with ENOSPC, so a link to it imitates a full disk
    // without filling one.
    fs::create_symlink("/dev/full", Data() / "p1.zip");
    EXPECT_FALSE(RunOne(Md5Of(package_)));
    EXPECT_EQ(Messages(), (std::vector<int>{int(Msg::DownloadFailed), int(Msg::ZipError)}));
    // symlink_status looks at the link itself. Following it would find the device, which exists in
    // any case. The link has to be gone, or the second pass would write to the device again.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Data() / "p1.zip")));
    EXPECT_FALSE(fs::exists(Data() / "res/version.txt"));
    ASSERT_TRUE(RunOne(Md5Of(package_)));
    ExpectApplied();
}

TEST_F(PackageJobTest, FullDiskDuringTheUnpackFailsThePackageAndTheNextPassAppliesIt) {
    // Once the archive is verified, every file may grow to 1000 bytes only (as when the disk
    // fills up during the unpack): the 50000-byte entry cannot be written, after Main.lua is
    // out in the staging folder.
    testsupport::WriteFile(Data() / "res/version.txt", "1");
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that the job can handle.
    auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    std::atomic<bool> limited{false};
    auto sendToTest = job_->config().send;
    PackageJob::Config c = job_->config();
    c.send = [&, sendToTest](int m, std::vector<ScriptValue> p) {
        // DownloadSucc is the right moment because the archive is completely on disk by then and
        // needs no further growth. The exchange lets this happen once, so the second pass runs
        // without the limit.
        if (m == int(Msg::DownloadSucc) && !limited.exchange(true)) {
            struct rlimit small = saved;
            // Lowers the soft limit only; a process may raise that again up to the hard limit
            // without special rights.
            small.rlim_cur = 1000;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        sendToTest(m, std::move(p));
    };
    job_->SetConfig(std::move(c));
    // The result is stored rather than asserted here, because a failed ASSERT would leave the test
    // before the limit and the signal handler are restored, and both apply to the whole process.
    const bool first = RunOne(Md5Of(package_));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(limited);
    EXPECT_FALSE(first);
    EXPECT_EQ(Messages(), (std::vector<int>{int(Msg::DownloadSucc), int(Msg::UnzipFailed)}));
    // The old version stays, and nothing of the package nor the staging folder is left.
    EXPECT_EQ(FilesBelow(Data()), std::vector<std::string>{"res/version.txt"});
    EXPECT_EQ(ReadFile(Data() / "res/version.txt"), "1");
    ASSERT_TRUE(RunOne(Md5Of(package_)));
    ExpectApplied();
}

TEST_F(PackageJobTest, ACorruptEntryLeavesTheOldVersionAndNoFileOfThePackage) {
    testsupport::WriteFile(Data() / "res/version.txt", "1");
    const std::string bundle = Noise(30000, 11);
    const std::string good = PackageWithVersionFirst(bundle);
    // One flipped bit in the bundle's data: the archive verifies (its MD5 is of these bytes),
    // the entry's CRC does not.
    std::string bad = good;
    // The bundle is stored uncompressed, so its bytes can be found in the archive as they are.
    // Flipping a bit in the middle of the data leaves all headers and lengths intact.
    bad[bad.find(bundle) + 15000] ^= 0x20;
    package_ = bad;
    server_.Put("p1.zip", bad);
    EXPECT_FALSE(RunOne(Md5Of(bad)));
    EXPECT_EQ(Messages(), (std::vector<int>{int(Msg::DownloadSucc), int(Msg::UnzipFailed)}));
    EXPECT_TRUE(LoggedError("unzip error ", "ui/panel.bundle"));
    // The version the package carries did not get in ahead of the rest, and nothing else did.
    EXPECT_EQ(ReadFile(Data() / "res/version.txt"), "1");
    EXPECT_EQ(FilesBelow(Data()), std::vector<std::string>{"res/version.txt"});

    // The next pass applies the good package whole.
    package_ = good;
    server_.Put("p1.zip", good);
    ASSERT_TRUE(RunOne(Md5Of(good)));
    EXPECT_EQ(ReadFile(Data() / "ui/panel.bundle"), bundle);
    EXPECT_EQ(ReadFile(Data() / "res/version.txt"), "2");
    // The full list also shows that neither the archive nor anything from staging remains after a
    // good pass.
    EXPECT_EQ(FilesBelow(Data()),
              (std::vector<std::string>{"lua64/Main.lua", "res/version.txt", "ui/panel.bundle"}));
}

TEST_F(PackageJobTest, ATricklingServerEndsTheAttemptAsATimeOutCountedLikeTheOthers) {
    auto c = job_->config();
    // At ten bytes every 20 ms, about 150 bytes arrive in 300 ms, while 1024 bytes a second would
    // need about 307. The attempt so ends well before the server drops the connection after five
    // seconds.
    c.lowSpeedWindow = std::chrono::milliseconds(300);
    job_->SetConfig(c);
    // Five failures so far: the next failed attempt is the last one, even if bytes trickled in.
    job_->downloadRetryTime = PackageJob::maxDownloadRetryTime;
    server_.Then({Answer::Trickle, std::nullopt});
    EXPECT_FALSE(RunOne(Md5Of(package_)));
    // A single request shows that the few bytes received did not set the attempt count back, as
    // the 25000 bytes of the earlier test do.
    EXPECT_EQ(server_.Ranges().size(), 1u);
    EXPECT_EQ(Messages(), (std::vector<int>{int(Msg::DownloadFailed), int(Msg::ZipError)}));
    EXPECT_TRUE(LoggedError("Less than 1024 bytes a second"));
    ExpectRejected();
}

// An archive beyond a cap of the unpack is refused before any file of it is written; the
// failure names the cap.
struct CapCase {
    // Also the suffix of the test's name. The member named at the end is the text that the logged
    // error must contain.
    const char* name;
    std::vector<std::pair<std::string, std::string>> entries;
    base::ZipCompression compression;
    std::optional<base::ZipLimits> limits;  // unset: the defaults
    const char* named;
};

class PackageJobCapTest : public PackageJobTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(PackageJobCapTest, RefusesTheArchiveBeforeWritingAndNamesTheCap) {
    const CapCase& c = GetParam();
    auto zip = base::ZipWriter::CreateInMemory();
    for (const auto& [name, data] : c.entries)
        ASSERT_TRUE(zip->AddBytes(name, data, c.compression));
    auto bytes = zip->CloseToBytes();
    ASSERT_TRUE(bytes.IsOk());
    package_.assign(bytes->begin(), bytes->end());
    server_.Put("p1.zip", package_);
    auto config = job_->config();
    config.unzipLimits = c.limits;
    job_->SetConfig(config);
    EXPECT_FALSE(RunOne(Md5Of(package_)));
    const std::vector<int> sent = Messages(true);
    EXPECT_EQ(sent.back(), int(Msg::UnzipFailed));
    // Progress messages are included above, so a count of zero means that not even the first entry
    // was reported as unpacked.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), int(Msg::Unzip)), 0) << "nothing was unpacked";
    EXPECT_TRUE(LoggedError("unzip error ", c.named));
    EXPECT_TRUE(FilesBelow(Data()).empty());
}

// Sets the two caps under test and leaves the other limits at their defaults.
base::ZipLimits Limits(std::uint64_t maxBytes, std::uint64_t maxEntries) {
    base::ZipLimits l;
    l.maxBytes = maxBytes;
    l.maxEntries = maxEntries;
    return l;
}

// The rows are sized so that the intended cap is the one exceeded. Three one-byte entries break a
// cap of 2 entries but stay far below 1 MiB. Two entries of 3000 bytes break 5000 bytes only as a
// sum, since each alone would fit. The zeros must be deflated, as a stored entry has no ratio to
// speak of.
INSTANTIATE_TEST_SUITE_P(
    Caps, PackageJobCapTest,
    ::testing::Values(CapCase{"MoreEntriesThanTheCap",
                              {{"a", "1"}, {"b", "2"}, {"c", "3"}},
                              base::ZipCompression::Store,
                              Limits(1u << 20, 2),
                              "maxUnzipEntries"},
                      CapCase{"MoreBytesThanTheCap",
                              {{"a", std::string(3000, 'a')}, {"b", std::string(3000, 'b')}},
                              base::ZipCompression::Store,
                              Limits(5000, 100),
                              "maxUnzipBytes"},
                      // 16 MiB of zeros in some 16 KiB: a bomb by the default ratio cap.
                      CapCase{"ABombByTheDefaultRatio",
                              {{"zeros.bin", std::string(16u << 20, '\0')}},
                              base::ZipCompression::Deflate,
                              std::nullopt,
                              "maxUnzipRatio"}),
    [](const auto& info) { return std::string(info.param.name); });

// The version is written after all packages have succeeded. With the second one failing, the files
// of the first stay in place, but the old version remains.
TEST_F(PackageJobTest, FailedPackageKeepsEarlierOnesAndTheVersionFile) {
    testsupport::WriteFile(Data() / "res/version.txt", "1");
    // This text is 23 bytes long, the size announced below, so the length is right and only the
    // checksum can fail.
    server_.Put("p2.zip", "not the announced bytes");
    const bool ok =
        job_->Run({{"p1.zip", static_cast<std::int64_t>(package_.size()), Md5Of(package_)},
                   {"p2.zip", 23, Md5Of("something else")}},
                  0, 3);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadFile(Data() / "lua64/Main.lua"), "return 2");
    EXPECT_EQ(ReadFile(Data() / "res/version.txt"), "1");
    EXPECT_FALSE(fs::exists(Data() / "p2.zip"));
}

TEST_F(PackageJobTest, RunsOnAWorkerOfTheThreadManager) {
    eventstest::ManagerEnv env;
    std::thread::id jobThread;
    auto c = job_->config();
    c.send = [&](int m, std::vector<ScriptValue>) {
        // Written on the worker and read after WaitIdle. This callback replaces the fixture's, so
        // nothing is recorded in sent_ during this test.
        if (m == int(Msg::Finish)) jobThread = std::this_thread::get_id();
    };
    job_->SetConfig(c);
    auto handle = job_->Start(
        *env.threads, {{"p1.zip", static_cast<std::int64_t>(package_.size()), Md5Of(package_)}}, 0,
        2);
    env.threads->WaitIdle();
    EXPECT_FALSE(handle->KeepWaiting());
    EXPECT_EQ(handle->Current().AsBool(), true);
    // A default id would mean that Finish was never sent; the next check shows that it did not
    // come from the test's own thread.
    EXPECT_NE(jobThread, std::thread::id());
    EXPECT_NE(jobThread, std::this_thread::get_id());
    ExpectApplied();
}

// A base without a trailing slash gets one, and a base that already ends in a slash gets no
// second.
TEST_F(PackageJobTest, UrlJoinsTheBaseWithOneSeparator) {
    EXPECT_EQ(job_->PackageUrl("a.zip"), server_.BaseUrl() + "/a.zip");
    auto c = job_->config();
    c.downLoadUrl = "http://h/files/";
    job_->SetConfig(c);
    EXPECT_EQ(job_->PackageUrl("a.zip"), "http://h/files/a.zip");
}

// The mobile-network rule, on the announced size.
struct MobileCase {
    const char* name;
    std::int64_t size;
    NetworkReachability reach;
    bool useMobileData;
    bool pausedBefore;
    bool pausedAfter;
    std::vector<int> messages;
};
class CheckCanDownloadTest : public ::testing::TestWithParam<MobileCase> {};

TEST_P(CheckCanDownloadTest, HoldsOnlyLargePackagesOnCarrierData) {
    const MobileCase& c = GetParam();
    // The rule is a static function that works on static members, so the row is written straight
    // into them and no job is needed.
    PackageJob::curDownLoadSize = c.size;
    PackageJob::useMobileData = c.useMobileData;
    PackageJob::pauseDownload = c.pausedBefore;
    std::vector<int> got;
    PackageJob::CheckCanDownload([&] { return c.reach; },
                                 [&](int m, std::vector<ScriptValue>) { got.push_back(m); });
    EXPECT_EQ(PackageJob::pauseDownload.load(), c.pausedAfter);
    EXPECT_EQ(got, c.messages);
    // This suite has no SetUp that resets the flags, so they are put back here. The checks above
    // are EXPECTs, which do not leave the test early.
    PackageJob::pauseDownload = false;
    PackageJob::useMobileData = false;
    PackageJob::curDownLoadSize = 0;
}

// 100 * 1024 * 1024, written out instead of taken from the job, so that the rows around the
// boundary fail if the job's threshold moves.
constexpr std::int64_t kMiB100 = 104857600;
const int kUseMobile = int(Msg::DownloadUseMobileData);
const int kUseWifi = int(Msg::DownloadUseWifi);
// A package is held when three things meet: at least 100 MiB, carrier data and no consent. The
// hold message is repeated on every call that finds this so, even if already paused. Otherwise the
// pause ends, and DownloadUseWifi is sent only if there was a pause and the network is no longer
// carrier data. Having no network at all counts as that too, while consent releases without a
// message.
INSTANTIATE_TEST_SUITE_P(
    Rule, CheckCanDownloadTest,
    ::testing::Values(MobileCase{"ExactlyThresholdOnCarrierIsHeld",
                                 kMiB100,
                                 NetworkReachability::ReachableViaCarrierDataNetwork,
                                 false,
                                 false,
                                 true,
                                 {kUseMobile}},
                      MobileCase{"OneByteBelowIsNotHeld",
                                 kMiB100 - 1,
                                 NetworkReachability::ReachableViaCarrierDataNetwork,
                                 false,
                                 false,
                                 false,
                                 {}},
                      MobileCase{"HeldAgainEveryFrame",
                                 kMiB100,
                                 NetworkReachability::ReachableViaCarrierDataNetwork,
                                 false,
                                 true,
                                 true,
                                 {kUseMobile}},
                      MobileCase{"ConsentReleases",
                                 kMiB100,
                                 NetworkReachability::ReachableViaCarrierDataNetwork,
                                 true,
                                 true,
                                 false,
                                 {}},
                      MobileCase{"WifiDuringHoldReleasesOnce",
                                 kMiB100,
                                 NetworkReachability::ReachableViaLocalAreaNetwork,
                                 false,
                                 true,
                                 false,
                                 {kUseWifi}},
                      MobileCase{"WifiWithoutHoldSaysNothing",
                                 kMiB100,
                                 NetworkReachability::ReachableViaLocalAreaNetwork,
                                 false,
                                 false,
                                 false,
                                 {}},
                      MobileCase{"NoNetworkReleasesHold",
                                 kMiB100,
                                 NetworkReachability::NotReachable,
                                 false,
                                 true,
                                 false,
                                 {kUseWifi}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
