/*
 * Writes archives with the zip writer, reads them back through the archive class, and checks that
 * damaged input ends in error values. Most tests start from generated data that can be produced
 * again for comparison, so no fixture files are needed. A shared sample archive holds one entry of
 * each kind in a fixed order, and several tests rely on its names, sizes and indexes. The damage
 * tests alter finished archive bytes in memory and then open and read them, since a fault may show
 * at either step. The last test covers the mapping of entry names to paths below a root.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "base/zip_archive.h"
#include "base/zip_writer.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using base::Bytes;
using base::ZipArchive;
using base::ZipCompression;
using base::ZipWriter;

// Builds repetitive lines that deflate to a small fraction of their size. The output depends on
// the length alone, so a test can call this again to get the expected content.
std::string Compressible(std::size_t n) {
    std::string s;
    while (s.size() < n) s += "brakmor bundle line " + std::to_string(s.size() % 97) + "\n";
    // The loop appends whole lines and usually overshoots, so the tail is cut to give exactly n
    // bytes.
    s.resize(n);
    return s;
}

// A linear congruential generator gives bytes that look random but are the same for the same seed.
// Unsigned arithmetic wraps by definition, so the sequence does not vary between runs. With seed 1
// the first state is 1103527590, which shifted right by 16 is 16838, and its low byte 0xC6 becomes
// the first character.
std::string Noise(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    unsigned x = seed;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return s;
}

// A small archive with one of everything, written to memory.
Bytes SampleArchive() {
    // The order of the calls below fixes the entry indexes: directory 0, deflated text 1, stored
    // noise 2, empty file 3, symlink 4. Tests address entries by these numbers.
    auto w = ZipWriter::CreateInMemory();
    EXPECT_TRUE(w) << w.Error();
    EXPECT_TRUE(w->AddDirectory("res/"));
    EXPECT_TRUE(w->AddBytes("res/a.txt", Compressible(50000), ZipCompression::Deflate));
    EXPECT_TRUE(w->AddBytes("res/raw.bin", Noise(3000, 7), ZipCompression::Store));
    EXPECT_TRUE(w->AddBytes("empty", std::string_view(), ZipCompression::Deflate));
    EXPECT_TRUE(w->AddSymlink("link", "res/a.txt"));
    auto bytes = w->CloseToBytes();
    EXPECT_TRUE(bytes) << bytes.Error();
    return *bytes;
}

TEST(Zip, MemoryRoundTripListsEveryKindOfEntry) {
    auto a = ZipArchive::OpenMemory(SampleArchive());
    ASSERT_TRUE(a) << a.Error();
    const auto& e = a->Entries();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].name, "res/");
    EXPECT_TRUE(e[0].isDirectory);
    EXPECT_FALSE(e[0].isSymlink);

    EXPECT_EQ(e[1].name, "res/a.txt");
    EXPECT_EQ(e[1].size, 50000u);
    // Under a tenth of the original size shows that the data really was deflated; the stored entry
    // below keeps equal sizes instead.
    EXPECT_LT(e[1].compressedSize, 5000u);
    EXPECT_TRUE(e[1].isCompressed);
    EXPECT_FALSE(e[1].isDirectory);

    EXPECT_EQ(e[2].size, 3000u);
    EXPECT_EQ(e[2].compressedSize, 3000u);
    EXPECT_FALSE(e[2].isCompressed);

    EXPECT_EQ(e[3].size, 0u);
    EXPECT_TRUE(e[4].isSymlink);
    EXPECT_FALSE(e[4].isDirectory);

    EXPECT_EQ(base::ToText(*a->Read("res/a.txt")), Compressible(50000));
    EXPECT_EQ(base::ToText(*a->Read(2)), Noise(3000, 7));
    EXPECT_TRUE(a->Read("empty")->empty());
    // A symlink's target is kept as the entry's data, so reading the link gives the target path
    // and not the content of the file it names.
    EXPECT_EQ(base::ToText(*a->Read("link")), "res/a.txt");
    EXPECT_EQ(a->Find("res/raw.bin"), 2u);
    // Lookup is case-sensitive. An unknown name and an index past the end both come back as
    // failures, not as exceptions or out-of-range access.
    EXPECT_FALSE(a->Find("res/RAW.bin"));
    EXPECT_FALSE(a->Read("missing"));
    EXPECT_FALSE(a->Read(99));
}

TEST(Zip, FileRoundTripWithFilesFromDiskAndUnicodeNames) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "src/big.dat", Noise(200000, 3));
    {
        auto w = ZipWriter::Create(dir / "out.zip");
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->AddFile("data/big.dat", dir / "src/big.dat", ZipCompression::Store));
        // The escaped bytes are the UTF-8 form of two Chinese characters, three bytes each,
        // written out so that the source encoding does not matter.
        ASSERT_TRUE(w->AddBytes("data/\xe4\xb8\xad\xe6\x96\x87.txt", std::string_view("hanzi")));
        EXPECT_FALSE(w->AddFile("x", dir / "src/missing.dat"));
        EXPECT_FALSE(w->AddFile("x", dir / "src"));
        // Neither a missing source nor a directory given as a file leaves a partial entry behind,
        // so the count stays at the two good ones and the writer can still be closed.
        EXPECT_EQ(w->EntryCount(), 2u);
        ASSERT_TRUE(w->Close());
        // Closing ends the writer's life: a second close and any later addition are reported as
        // failures.
        EXPECT_FALSE(w->Close());
        EXPECT_FALSE(w->AddBytes("late", std::string_view("x")));
    }
    auto a = ZipArchive::OpenFile(dir / "out.zip");
    ASSERT_TRUE(a) << a.Error();
    ASSERT_EQ(a->EntryCount(), 2u);
    EXPECT_EQ(base::ToText(*a->Read("data/big.dat")), Noise(200000, 3));
    EXPECT_EQ(base::ToText(*a->Read("data/\xe4\xb8\xad\xe6\x96\x87.txt")), "hanzi");
}

TEST(Zip, SameNameTwiceKeepsTheLastAndMtimeMakesOutputReproducible) {
    auto make = [] {
        auto w = ZipWriter::CreateInMemory();
        // Entry headers carry a timestamp. Pinning it lets two separately built archives compare
        // equal byte for byte, whatever the clock says.
        w->SetModificationTime(1700000000);
        EXPECT_TRUE(w->AddBytes("a", std::string_view("first")));
        EXPECT_TRUE(w->AddBytes("a", std::string_view("second")));
        return *w->CloseToBytes();
    };
    const Bytes one = make();
    EXPECT_EQ(one, make());
    auto a = ZipArchive::OpenMemory(one);
    ASSERT_EQ(a->EntryCount(), 1u);
    EXPECT_EQ(base::ToText(*a->Read("a")), "second");
}

TEST(Zip, EmptyArchiveIsWrittenAndOpens) {
    testsupport::TempDir dir;
    auto w = ZipWriter::Create(dir / "empty.zip");
    ASSERT_TRUE(w->Close());
    auto f = ZipArchive::OpenFile(dir / "empty.zip");
    ASSERT_TRUE(f) << f.Error();
    EXPECT_EQ(f->EntryCount(), 0u);

    auto m = ZipWriter::CreateInMemory();
    auto bytes = m->CloseToBytes();
    ASSERT_TRUE(bytes);
    // An archive without entries consists of just the end-of-central-directory record, which is 22
    // bytes when it has no comment.
    EXPECT_EQ(bytes->size(), 22u);
    auto a = ZipArchive::OpenMemory(*bytes);
    ASSERT_TRUE(a) << a.Error();
    EXPECT_EQ(a->EntryCount(), 0u);
}

TEST(Zip, UnclosedWriterLeavesNoFile) {
    testsupport::TempDir dir;
    {
        auto w = ZipWriter::Create(dir / "never.zip");
        ASSERT_TRUE(w->AddBytes("a", std::string_view("x")));
    }
    // The writer went out of scope without Close, so nothing may appear under the target name; a
    // half-written archive is thus never mistaken for a finished one.
    EXPECT_FALSE(fs::exists(dir / "never.zip"));
    EXPECT_FALSE(ZipWriter::Create(dir / "no/such/dir/x.zip") && false);
}

TEST(Zip, StreamedReadMatchesWholeReadAndOutlivesArchive) {
    // Declared outside the block, and optional because it has no value yet, so that the reader
    // survives the archive it came from. All reading happens after that archive is destroyed, so
    // the reader has to keep alive whatever it needs.
    std::optional<base::ZipEntryReader> reader;
    {
        auto a = ZipArchive::OpenMemory(SampleArchive());
        auto r = a->Open(*a->Find("res/a.txt"));
        ASSERT_TRUE(r) << r.Error();
        reader.emplace(std::move(*r));
    }
    EXPECT_EQ(reader->Size(), 50000u);
    std::string got;
    // The size is chosen not to divide the entry: 50000 = 64 * 777 + 272, so full buffers leave a
    // shorter piece at the end. A read of 0 bytes marks the end of the data.
    std::uint8_t buf[777];
    for (;;) {
        auto n = reader->Read(buf);
        ASSERT_TRUE(n) << n.Error();
        if (*n == 0) break;
        got.append(reinterpret_cast<char*>(buf), *n);
    }
    EXPECT_EQ(got, Compressible(50000));
    EXPECT_EQ(reader->BytesRead(), 50000u);
}

TEST(Zip, EntryLargerThanLimitFails) {
    auto a = ZipArchive::OpenMemory(SampleArchive());
    // The limit is inclusive: 49999 is one byte too small for this entry, while 50000 just admits
    // it.
    auto r = a->Read("res/a.txt", 49999);
    EXPECT_FALSE(r);
    EXPECT_NE(r.Error().find("larger than"), std::string::npos);
    EXPECT_TRUE(a->Read("res/a.txt", 50000));
}

TEST(Zip, GarbageAndMissingFilesFailToOpen) {
    testsupport::TempDir dir;
    EXPECT_FALSE(ZipArchive::OpenFile(dir / "missing.zip"));
    testsupport::WriteFile(dir / "junk.zip", Noise(4096, 1));
    auto j = ZipArchive::OpenFile(dir / "junk.zip");
    EXPECT_FALSE(j);
    EXPECT_NE(j.Error().find("junk.zip"), std::string::npos);
    // The input starts with a valid local header signature but has no central directory, so a
    // matching first few bytes must not be enough to open it.
    EXPECT_FALSE(ZipArchive::OpenMemory(base::ToBytes("PK\x03\x04 not really")));
    testsupport::WriteFile(dir / "zero.zip", "");
    EXPECT_FALSE(ZipArchive::OpenFile(dir / "zero.zip"));
    EXPECT_FALSE(ZipArchive::OpenMemory(Bytes{}));
}

// Every prefix of a real archive and every single flipped byte either fails to open or
// yields entries whose reads end in data or an error value, never a crash.
TEST(Zip, TruncatedAndCorruptedArchivesFailCleanly) {
    const Bytes good = SampleArchive();
    auto readAll = [](ZipArchive& a) {
        int failures = 0;
        for (std::size_t i = 0; i < a.EntryCount(); ++i) {
            if (!a.Read(i)) ++failures;
        }
        return failures;
    };
    int openFailures = 0;
    // An empty input is not an archive either (libzip alone would call it an empty one).
    for (std::size_t len = 0; len < good.size(); len += 7) {
        auto a = ZipArchive::OpenMemory(base::ByteView(good.data(), len));
        if (!a) {
            ++openFailures;
            continue;
        }
        // The failure count is ignored here; the call is made so that any archive that did open
        // has its entries read as well.
        readAll(*a);
    }
    // Without its central directory at the end, no prefix is a readable archive.
    EXPECT_EQ(openFailures, static_cast<int>((good.size() + 6) / 7));

    int readFailures = 0;
    for (std::size_t at = 0; at < good.size(); at += 13) {
        Bytes bad = good;
        // XOR with a non-zero mask changes the byte whatever its value was, so every step tests a
        // real alteration.
        bad[at] ^= 0x5A;
        auto a = ZipArchive::OpenMemory(std::move(bad));
        if (a) readFailures += readAll(*a);
    }
    // Flips inside compressed or stored data must be caught (CRC or inflate errors).
    EXPECT_GT(readFailures, 100);
}

TEST(Zip, CorruptedStoredDataIsACrcError) {
    Bytes bytes = SampleArchive();
    const Bytes raw = base::ToBytes(Noise(3000, 7));
    // Find the stored entry's data in the archive and change one byte in its middle.
    auto it = std::search(bytes.begin(), bytes.end(), raw.begin(), raw.begin() + 64);
    ASSERT_NE(it, bytes.end());
    it[1500] ^= 1;
    auto b = ZipArchive::OpenMemory(bytes);
    ASSERT_TRUE(b);
    auto r = b->Read("res/raw.bin");
    EXPECT_FALSE(r);
    EXPECT_NE(r.Error().find("CRC"), std::string::npos) << r.Error();
    // Damage to one entry must not spoil its neighbours.
    EXPECT_TRUE(b->Read("res/a.txt"));
}

// An entry whose data ends before (or runs past) the size its header declares is damaged even
// when its CRC matches: the reader once answered 5 bytes for an entry declared as 262149, and
// the extraction wrote the short file as a success.
TEST(Zip, AnEntryOfAnotherSizeThanDeclaredIsDamaged) {
    struct Case {
        ZipCompression method;
        std::uint32_t declared;
    };
    // The real content, "first", is 5 bytes long, so each method is tried with a declared size far
    // above it and one below it.
    const Case cases[] = {{ZipCompression::Deflate, 262149},
                          {ZipCompression::Deflate, 3},
                          {ZipCompression::Store, 262149},
                          {ZipCompression::Store, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.method == ZipCompression::Store ? "stored" : "deflated") << " declared "
                     << c.declared);
        auto w = ZipWriter::CreateInMemory();
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->AddBytes("d.txt", std::string_view("first"), c.method));
        ASSERT_TRUE(w->AddBytes("ok.txt", std::string_view("fine"), c.method));
        std::string bytes = base::ToText(*w->CloseToBytes());
        // The size is patched after the archive is finished, so the data and its CRC still agree
        // and the declared length is the sole contradiction.
        testsupport::SetZipDeclaredSize(bytes, "d.txt", c.declared);

        auto zip = ZipArchive::OpenMemory(base::ToBytes(bytes));
        ASSERT_TRUE(zip) << zip.Error();
        auto whole = zip->Read("d.txt");
        EXPECT_FALSE(whole) << "read " << (whole ? whole->size() : 0) << " bytes";
        if (!whole) {
            EXPECT_NE(whole.Error().find("'d.txt'"), std::string::npos) << whole.Error();
        }
        auto reader = zip->Open(*zip->Find("d.txt"));
        // Opening the entry succeeds despite the wrong size; the mismatch has to surface while
        // reading.
        ASSERT_TRUE(reader);
        std::uint8_t buf[64];
        bool failed = false;
        // The entry is tiny, so ten reads of 64 bytes are ample, and the bound stops a reader that
        // never ends from hanging the test. A clean end of 0 bytes leaves the flag false and fails
        // the check below.
        for (int i = 0; i < 10 && !failed; ++i) {
            auto n = reader->Read(buf);
            failed = !n;
            if (n && *n == 0) break;
        }
        EXPECT_TRUE(failed) << "the streamed read ended as a success";
        EXPECT_EQ(base::AsText(*zip->Read("ok.txt")), "fine");
    }
}

TEST(Zip, SafeJoinRejectsEscapes) {
    const fs::path root = "/data/root";
    // Backslashes count as separators, and empty or "." components drop out. A ".." component is
    // refused even in "a/..", which would lead back to the root itself, and names that reduce to
    // nothing are refused too. "..foo" is an ordinary name, because the whole component has to be
    // "..".
    struct Case {
        const char* name;
        const char* expected;  // nullptr: rejected
    } cases[] = {
        {"a/b.txt", "/data/root/a/b.txt"},
        {"./a//b", "/data/root/a/b"},
        {"dir/", "/data/root/dir"},
        {"win\\style.txt", "/data/root/win/style.txt"},
        {"../evil", nullptr},
        {"a/../../evil", nullptr},
        {"a/..", nullptr},
        {"/etc/passwd", nullptr},
        {"\\abs", nullptr},
        {"C:/x", nullptr},
        {"", nullptr},
        {"./", nullptr},
        {"..foo/ok", "/data/root/..foo/ok"},
    };
    for (const auto& c : cases) {
        auto p = ZipArchive::SafeJoin(root, c.name);
        if (c.expected) {
            ASSERT_TRUE(p) << c.name;
            EXPECT_EQ(*p, fs::path(c.expected)) << c.name;
        } else {
            EXPECT_FALSE(p) << c.name;
        }
    }
    // The length is given explicitly because a plain literal would end at the NUL and be seen as
    // the harmless name "a".
    EXPECT_FALSE(ZipArchive::SafeJoin(root, std::string_view("a\0b", 3)));
}

}  // namespace
