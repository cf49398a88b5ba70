// brakmor-pack: builds installed packages and update packages (docs/packaging.md).
//
//   brakmor-pack build SOURCE_DIR OUT_DIR [--res-version N] [--bridge DIR] [--font FILE]...
//   brakmor-pack patch OLD NEW OUT.zip
//   brakmor-pack answer OUT.json PACKAGE.zip... --host URL --resversion N [--sign KEY]
//   brakmor-pack sign FILE --sign KEY
//
// Exit status 0 on success, 1 when the input is bad (each fault on its own line on stderr),
// 2 on a command-line error.

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "answer_maker.h"
#include "base/files.h"
#include "pack_builder.h"
#include "patch_maker.h"

int main(int argc, char** argv) {
    CLI::App app{"brakmor-pack: builds installed packages and update packages"};
    // Exactly one subcommand must be given, which is what lets the code at the end of main assume
    // patch once the other three are ruled out.
    app.require_subcommand(1);

    std::string source, out, bridge;
    int resVersion = 0;
    auto* build = app.add_subcommand("build", "build an installed package from a source tree");
    build->add_option("SOURCE_DIR", source, "the source tree")->required();
    build->add_option("OUT_DIR", out, "the package folder to write")->required();
    // The option object is kept so that the build branch can tell whether --res-version was given
    // at all; only then does it override version.txt.
    auto* versionOpt =
        build->add_option("--res-version", resVersion, "resource version (overrides version.txt)")
            ->check(CLI::Range(1, 1 << 30));
    build->add_option("--bridge", bridge,
                      "folder of the bridge's support scripts, copied to lua64/bridge/");
    std::vector<std::string> fonts;
    build->add_option("--font", fonts,
                      "a font file (.ttf, .otf, .ttc) added to the built-in fonts "
                      "(resources/fonts/); repeatable");

    std::string oldDir, newDir, zip;
    auto* patch =
        app.add_subcommand("patch", "make an update package of what changed between two packages");
    patch->add_option("OLD", oldDir, "the old package or resource folder")->required();
    patch->add_option("NEW", newDir, "the new package or resource folder")->required();
    patch->add_option("OUT_ZIP", zip, "the update package to write")->required();

    pack::AnswerOptions answerOptions;
    std::string answerOut, signKey, signFile;
    std::vector<std::string> answerPackages;
    auto* answer = app.add_subcommand(
        "answer", "write the update server's answer for these packages (and sign it)");
    answer->add_option("OUT_JSON", answerOut, "the answer to write")->required();
    answer->add_option("PACKAGES", answerPackages, "the package files, in the order to apply");
    answer->add_option("--host", answerOptions.host, "base address of the package files")
        ->required();
    answer->add_option("--resversion", answerOptions.resversion, "the current resource version")
        ->required()
        ->check(CLI::Range(1, 1 << 30));
    answer->add_option("--sign", signKey,
                       "Ed25519 private key (PEM): also write OUT_JSON.sig, the signature "
                       "the server sends as X-Brakmor-Signature");
    auto* sign = app.add_subcommand("sign", "write FILE.sig, the Ed25519 signature of FILE");
    sign->add_option("FILE", signFile, "the file to sign (an update answer)")->required();
    // The same variable as for answer's --sign. Only one subcommand runs, so they cannot clash;
    // the key is required here and optional there.
    sign->add_option("--sign", signKey, "Ed25519 private key (PEM)")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // exit() prints the help or the error message and returns the library's own code. Help
        // gives 0, and every other code is folded into 2.
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }

    // A subcommand converts to true when it was the one on the command line.
    if (*build) {
        pack::BuildOptions options;
        if (*versionOpt) options.resVersion = resVersion;
        options.bridgeDir = bridge;
        for (const auto& f : fonts) options.fonts.emplace_back(f);
        auto report = pack::PackBuilder(source, out, options).Build();
        if (!report) {
            // The error text may hold several faults, already separated by newlines, so one write
            // puts each on its own line.
            std::cerr << report.Error() << "\n";
            return 1;
        }
        for (const auto& w : report->warnings) std::cerr << "warning: " << w << "\n";
        std::cout << "package " << out << ": " << report->scripts << " scripts, " << report->bundles
                  << " bundles (" << report->assets << " assets), " << report->sceneBundles
                  << " scene bundles, " << report->dataFiles << " data files, " << report->resources
                  << " resources, resource version " << report->resVersion << "\n";
        return 0;
    }
    // Both commands end in the same signing step, so this branch only has to leave `target` and
    // its content in `text`. The key is read before anything is written: a bad key file leaves no
    // answer behind.
    if (*answer || *sign) {
        std::optional<base::Ed25519PrivateKey> key;
        if (!signKey.empty()) {
            auto read = base::Ed25519PrivateKey::ReadFile(signKey);
            if (!read) {
                std::cerr << "--sign " << read.Error() << "\n";
                return 1;
            }
            key = std::move(*read);
        }
        std::string text;
        std::filesystem::path target;
        if (*answer) {
            // The order on the command line is kept, and it becomes the order of "resources" in
            // the answer.
            for (const auto& p : answerPackages) answerOptions.packages.emplace_back(p);
            auto made = pack::AnswerMaker::Make(answerOptions);
            if (!made) {
                std::cerr << made.Error() << "\n";
                return 1;
            }
            text = std::move(*made);
            target = answerOut;
            // A bare name such as "answer.json" has no parent path, so there is no folder to
            // create. The status is then carried on: the write happens only if the folder step
            // succeeded, and one test reports either failure.
            base::Status s = target.has_parent_path() ? base::EnsureDir(target.parent_path())
                                                      : base::Status::Ok();
            if (s) s = base::WriteAtomic(target, text);
            if (!s) {
                std::cerr << s.Error() << "\n";
                return 1;
            }
            std::cout << "answer " << target.string() << ": " << answerOptions.packages.size()
                      << " packages, resource version " << answerOptions.resversion << "\n";
        } else {
            target = signFile;
            auto read = base::ReadAllText(target);
            if (!read) {
                std::cerr << read.Error() << "\n";
                return 1;
            }
            // The content is signed as read, with the line ending, if any, included; a server must
            // send the same bytes for the signature to match.
            text = std::move(*read);
        }
        // Without --sign, answer stops at the JSON file. For sign the option is required, so a key
        // is normally present here.
        if (key) {
            if (auto s = pack::AnswerMaker::WriteSignature(target, text, *key); !s) {
                std::cerr << s.Error() << "\n";
                return 1;
            }
            // The public key is printed in Base64 so that it can be compared with the ones a
            // client is set up to accept.
            std::cout << "signature " << pack::AnswerMaker::SignaturePath(target).string()
                      << " (public key " << key->PublicKey().ToBase64() << ")\n";
        }
        return 0;
    }
    // Only patch is left at this point.
    auto report = pack::PatchMaker::Make(oldDir, newDir, zip);
    if (!report) {
        std::cerr << report.Error() << "\n";
        return 1;
    }
    // A removed file is a warning and does not change the exit status: the package is still
    // written, but applying it leaves the old file in place.
    for (const auto& r : report->removed)
        std::cerr << "warning: " << r
                  << " is gone from the new package; an update package cannot remove it\n";
    for (const auto& f : report->files) std::cout << "  " << f << "\n";
    std::cout << "patch " << zip << ": " << report->files.size() << " files\n";
    std::cout << "size " << report->size << "\n";
    std::cout << "md5 " << report->md5 << "\n";
    return 0;
}
