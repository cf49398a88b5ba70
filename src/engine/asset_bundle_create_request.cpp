/*
 * Loads one bundle in two stages that share the request's fields. Work takes the bytes from memory
 * or from the file, opens them as BundleContents and leaves either contents_ or workError_ behind.
 * Finish reads those results, so Work must be over before it runs, and it either sets one error or
 * registers a new AssetBundle and keeps it in bundle_.
 */
#include "engine/asset_bundle_create_request.h"

#include <fstream>

#include "engine/asset_bundle.h"
#include "engine/bundle_contents.h"
#include "engine/log.h"

namespace engine {

void AssetBundleCreateRequest::Work() {
    base::Bytes data;
    if (bytes_) {
        data = std::move(*bytes_);
        // Moving out of the optional leaves it engaged, so it is emptied explicitly.
        bytes_.reset();
    } else {
        std::ifstream in(file_, std::ios::binary);
        if (in) in.seekg(0, std::ios::end);
        // A failed tellg gives -1, so a failed open or seek ends in the same error. A size of 0
        // passes, skips the read loop and leaves the verdict on empty data to
        // BundleContents::Open.
        const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
        if (!in || size < 0) {
            workError_ = "AssetBundle couldn't be loaded: '" + path_ + "': cannot read the file";
            return;
        }
        in.seekg(0);
        data.resize(static_cast<std::size_t>(size));
        // Read in slices so the progress follows the file.
        constexpr std::size_t kSlice = 1u << 20;
        std::size_t done = 0;
        while (done < data.size()) {
            const std::size_t n = std::min(kSlice, data.size() - done);
            in.read(reinterpret_cast<char*>(data.data() + done), static_cast<std::streamsize>(n));
            if (static_cast<std::size_t>(in.gcount()) != n) {
                workError_ = "AssetBundle couldn't be loaded: '" + path_ +
                             "': the file is shorter than it claims";
                return;
            }
            done += n;
            // Reading fills the first 0.8 of the progress and leaves the rest for opening: a 4 MiB
            // file reports 0.2, 0.4, 0.6 and 0.8.
            ReportProgress(0.8f * static_cast<float>(done) / static_cast<float>(data.size()));
        }
    }
    auto contents = BundleContents::Open(std::move(data), path_);
    if (!contents) {
        workError_ = "AssetBundle couldn't be loaded: " + contents.Error();
        return;
    }
    contents_ = std::move(*contents);
}

void AssetBundleCreateRequest::Finish() {
    if (!startError_.empty()) {
        SetError(startError_);  // logged when the load was asked for
        return;
    }
    if (!workError_.empty()) {
        SetError(workError_);
        Log::Error(workError_);
        return;
    }
    // Another load may have registered the same key since this one was requested, so the check is
    // made right before registering.
    for (AssetBundle* b : AssetBundle::GetAllLoadedAssetBundles()) {
        if (b->key_ == key_) {
            SetError(AssetBundle::AlreadyLoadedError(path_));
            Log::Error(Error());
            contents_.reset();
            return;
        }
    }
    bundle_ = AssetBundle::Register(
        std::unique_ptr<AssetBundle>(new AssetBundle(std::move(contents_), key_)));
}

}  // namespace engine
