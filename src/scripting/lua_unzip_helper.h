#pragma once
// Extracts a zip archive, held in memory or read from a file, into a directory, for the scripts
// and the update.
//
// Nothing is ever written outside releasePath: an entry whose name is absolute, contains a
// ".." step, starts with a drive letter, or that is a symbolic link fails the extraction
// ("unzip error " and the entry's name) before any file of that archive is written, and no
// path is followed through a symbolic link found below releasePath.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/bytes.h"
#include "core/thread_job.h"

namespace shell {

class LuaUnzipHelper {
  public:
    // Called with count / total after each entry, on the main thread.
    using ProgressCallback = std::function<void(double progress)>;

    // Empties releasePath of its plain files, then extracts on a worker without progress; the
    // handle finishes (result none) when the extraction has ended, and never on an error.
    static std::shared_ptr<ThreadJob> StartUnzipJob(base::Bytes zipContent,
                                                    const std::string& releasePath);
    // Extracts on a worker; the result is the extraction's success.
    static std::shared_ptr<ThreadJob> StartUnzipThreadJob(base::Bytes zipContent,
                                                          const std::string& releasePath,
                                                          ProgressCallback progressCallBack);
    // Extracts in the caller's thread; false (logged "unzip error ...") on any failure.
    static bool StartUnzipJobSync(base::ByteView zipContent, const std::string& releasePath,
                                  const ProgressCallback& progressCallBack);
    // The same for an archive file, streamed entry by entry so it is never held in memory
    // (the update's packages).
    static bool StartUnzipFileSync(const std::filesystem::path& zipFile,
                                   const std::string& releasePath,
                                   const ProgressCallback& progressCallBack);

  private:
    struct Reporter;
    // The archive to extract: bytes in memory, or a file when `file` is set.
    struct Source {
        base::ByteView bytes;
        const std::filesystem::path* file = nullptr;
    };
    static bool Extract(const Source& source, const std::filesystem::path& releasePath,
                        const Reporter& report);
};

}  // namespace shell
