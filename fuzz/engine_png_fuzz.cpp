// Texture bytes as a bundle's "texture" entry brings them: through the asset decoder into
// Texture2D::DecodePng. A refusal names the entry; an accepted image has sides the engine
// takes (1 to Texture2D::kMaxSide), exactly width × height × 4 bytes of pixels, and a small one
// survives encoding and decoding again unchanged.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/asset_decoder.h"
#include "engine/texture2d.h"
#include "fuzz_support.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietLog();
    engine::BundleAssetInfo info;
    info.name = "logo";
    info.kind = "texture";
    info.type = engine::AssetType::Texture2D;
    info.entry = "assets/logo.png";
    const std::string source = "fuzz.bundle!assets/logo.png";
    auto decoded = engine::AssetDecoder::Decode(info, base::Bytes(data, data + size), source);
    if (!decoded) {
        Check(decoded.Error().rfind(source + ": ", 0) == 0, "refusal without the entry's name");
        return 0;
    }
    auto* tex = dynamic_cast<engine::Texture2D*>(decoded->asset.get());
    Check(tex != nullptr, "a texture entry decoded to something else");
    const int w = tex->Width(), h = tex->Height();
    Check(w >= 1 && h >= 1 && w <= engine::Texture2D::kMaxSide && h <= engine::Texture2D::kMaxSide,
          "accepted a side out of range: " + std::to_string(w) + "x" + std::to_string(h));
    Check(tex->Pixels().size() == static_cast<std::size_t>(w) * h * 4, "pixel buffer size");
    if (static_cast<long long>(w) * h <= 4096) {
        const base::Bytes png = tex->EncodePng();
        auto again = engine::Texture2D::DecodePng("again", png, "again.png");
        Check(again.IsOk(), "our own PNG does not decode: " + (again ? "" : again.Error()));
        Check((*again)->Width() == w && (*again)->Height() == h &&
                  (*again)->Pixels() == tex->Pixels(),
              "encoding and decoding changed the pixels");
    }
    return 0;
}
