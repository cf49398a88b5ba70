/*
 * Turns the bytes of one index entry into an asset object, chosen by the entry's type. Load reads
 * the entry from the bundle and passes the bytes to Decode with a description that prefixes error
 * messages. Decode hands them to the matching parser and returns either a Decoded or a one-line
 * error. Warnings travel in the Decoded beside the asset instead of being logged here.
 */
#include "engine/asset_decoder.h"

#include "engine/asset_bundle_manifest.h"
#include "engine/assets/scene_asset.h"
#include "engine/assets/template_asset.h"
#include "engine/audio_clip.h"
#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/object_template.h"
#include "engine/sprite_atlas.h"
#include "engine/text/font.h"
#include "engine/text_asset.h"
#include "engine/texture2d.h"

namespace engine {

namespace {
// Converts a parser's typed result into the common Decoded: an error is passed on unchanged, and
// the pointer is moved into the base class pointer.
template <class T>
base::Result<AssetDecoder::Decoded> Wrap(base::Result<std::unique_ptr<T>> r) {
    if (!r) return base::Result<AssetDecoder::Decoded>::Fail(r.Error());
    AssetDecoder::Decoded d;
    d.asset = std::move(*r);
    return d;
}
}  // namespace

base::Result<AssetDecoder::Decoded> AssetDecoder::Load(const BundleContents& bundle,
                                                       const BundleAssetInfo& info) {
    auto bytes = bundle.Read(info);
    if (!bytes) return base::Result<Decoded>::Fail(bytes.Error());
    return Decode(info, std::move(*bytes), bundle.Describe(info));
}

base::Result<AssetDecoder::Decoded> AssetDecoder::Decode(const BundleAssetInfo& info,
                                                         base::Bytes data,
                                                         const std::string& source) {
    using R = base::Result<Decoded>;
    // This is a view into data, not a copy, so a case that moves data away must not use text
    // afterwards.
    const std::string_view text = base::AsText(data);
    switch (info.type) {
        case AssetType::TextAsset: {
            Decoded d;
            d.asset = std::make_unique<TextAsset>(info.name, std::move(data), info.kind == "bytes");
            return d;
        }
        case AssetType::Texture2D:
            return Wrap(Texture2D::DecodePng(info.name, data, source));
        case AssetType::AudioClip:
            return Wrap(AudioClip::DecodeWav(info.name, data, source));
        case AssetType::Material:
            return Wrap(Material::Parse(info.name, text, source));
        case AssetType::Mesh:
            return Wrap(Mesh::Parse(info.name, text, source));
        case AssetType::SpriteAtlas:
            return Wrap(SpriteAtlas::Parse(info.name, text, source));
        case AssetType::Font:
            // data is moved only on the branch that returns at once, so text is still valid for
            // ParseChain below.
            if (Font::LooksLikeFontFile(data))
                return Wrap(Font::Decode(info.name, std::move(data), source));
            // Not a font file: a chain description, or junk that says what was expected.
            return Wrap(Font::ParseChain(info.name, text, source));
        case AssetType::ObjectTemplate: {
            auto t = ObjectTemplate::Parse(text, source);
            if (!t) return R::Fail(t.Error());
            Decoded d;
            d.asset = std::make_unique<TemplateAsset>(info.name, std::move(*t));
            return d;
        }
        case AssetType::Scene: {
            // The parse only checks the form, so a broken scene fails here at load. The parsed
            // value is then dropped and the asset keeps its own copy of the text.
            auto parsed = base::ParseJson(text);
            if (!parsed) return R::Fail(source + ": " + parsed.error);
            if (!parsed.value.is_object() || !parsed.value.contains("objects"))
                return R::Fail(source + ": not a scene (expected an object with \"objects\")");
            Decoded d;
            d.asset = std::make_unique<SceneAsset>(info.name, std::string(text), source);
            return d;
        }
        case AssetType::AssetBundleManifest: {
            std::string cycles;
            auto m = AssetBundleManifest::Parse(text, source, &cycles);
            if (!m) return R::Fail(m.Error());
            Decoded d;
            (*m)->SetName(info.name);
            d.asset = std::move(*m);
            // A cycle leaves the manifest usable, so it goes along as a warning and the load still
            // succeeds.
            if (!cycles.empty()) d.warnings.push_back(cycles);
            return d;
        }
        // Types without a case above end as an error naming the asset, not as an empty result.
        default:
            return R::Fail(source + ": asset \"" + info.name + "\" has no loadable type");
    }
}

}  // namespace engine
