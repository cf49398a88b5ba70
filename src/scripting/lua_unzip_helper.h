#pragma once
// Extracts a zip archive held in memory into a directory, for the scripts.
//
// The extraction is base's checked one (base/zip_extractor.h): nothing is ever written
// outside releasePath, and what an archive may expand to is capped by the deployment settings
// "maxUnzipBytes", "maxUnzipEntries" and "maxUnzipRatio" of config/shell.json. A refused
// archive fails ("unzip error " and the entry or the cap) before any file of it is written.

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

  private:
    struct Reporter;
    static bool Extract(base::ByteView zipContent, const std::filesystem::path& releasePath,
                        const Reporter& report);
};

}  // namespace shell
