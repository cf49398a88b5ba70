/*
 * Turns a list of package files into the text of an update answer, and signs text with an Ed25519
 * key. The two halves share no state: the caller writes the text from Make to a file and passes
 * the same text to WriteSignature.
 */
#include "answer_maker.h"

#include <system_error>

#include "base/base64.h"
#include "base/files.h"
#include "base/json.h"
#include "base/md5.h"

namespace pack {

namespace fs = std::filesystem;

// The first package whose size or hash cannot be read ends the call, so no partial answer is
// returned.
base::Result<std::string> AnswerMaker::Make(const AnswerOptions& options) {
    base::Json resources = base::Json::array();
    for (const fs::path& file : options.packages) {
        std::error_code ec;
        const auto size = fs::file_size(file, ec);
        if (ec) return base::Result<std::string>::Fail(file.string() + ": " + ec.message());
        auto md5 = base::Md5::ComputeFile(file);
        if (!md5) return base::Result<std::string>::Fail(file.string() + ": " + md5.Error());
        base::Json item = base::Json::object();
        item["file"] = file.filename().string();
        item["size"] = static_cast<std::int64_t>(size);
        item["md5"] = base::Md5::HexLower(*md5);
        resources.push_back(std::move(item));
    }
    base::Json answer = base::Json::object();
    answer["host"] = options.host;
    answer["current"] = base::Json::object();
    answer["current"]["resversion"] = options.resversion;
    answer["resources"] = std::move(resources);
    return base::DumpJson(answer) + "\n";
}

fs::path AnswerMaker::SignaturePath(const fs::path& file) {
    fs::path sig = file;
    // += appends to the file name where /= would add a folder level: "a.json" becomes
    // "a.json.sig".
    sig += ".sig";
    return sig;
}

base::Status AnswerMaker::WriteSignature(const fs::path& file, std::string_view bytes,
                                         const base::Ed25519PrivateKey& key) {
    return base::WriteAtomic(SignaturePath(file),
                             base::Base64Encode(key.Sign(base::AsBytes(bytes))) + "\n");
}

}  // namespace pack
