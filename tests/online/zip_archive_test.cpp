/*
 * Checks the zip reader against archives from an independent writer: entry lookup, streamed
 * reading, the search for the end record and the behaviour on damaged input. The suite builds the
 * archives once in a shared folder, and the tests only read them. A test opens an archive by path,
 * or from memory through MemoryInputStream where it needs the bytes themselves, then gets an
 * entry's stream and drains it with readAll. Expected failures are compared by their message
 * through errorOf.
 */
#include "online/zip_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "test_support.h"

using namespace ledgerlift;

namespace {

// The archives are written by Python's zipfile (tests/online/make_zips.py), an
// independent writer, once per test program.
class ZipArchiveTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the script is not started again for each
    // test. Nothing may change the folder afterwards, since all tests share it.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<test::TempDir>();
        const std::string command = std::string(LL_PYTHON3) + " " + LEDGERLIFT_SOURCE_DIR +
            "/tests/online/make_zips.py " + s_dir->path().string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // Releases the folder when the suite ends; as a static member it would otherwise live until
    // the program exits.
    static void TearDownTestSuite() { s_dir.reset(); }

    static std::string file(const std::string& name) { return (*s_dir / name).string(); }
    static std::string bytes(const std::string& name) { return test::ReadAll(*s_dir / name); }

    // Reads until the stream returns 0, which is the sign for the end. Shorter pieces than asked
    // for are accepted, so a caller can vary piece to move the borders between reads.
    static std::string readAll(Stream& stream, std::size_t piece)
    {
        std::string out;
        std::string buffer(piece, '\0');
        for (;;) {
            const std::size_t n = stream.read(buffer.data(), piece);
            if (n == 0)
                return out;
            // EXPECT rather than ASSERT, because gtest's ASSERT macros can only leave functions
            // that return void.
            EXPECT_LE(n, piece);
            out.append(buffer, 0, n);
        }
    }

    static std::string entryText(TZipArchive& zip, const std::string& name)
    {
        auto stream = zip.OpenFile(name);
        return stream ? readAll(*stream, 4096) : "<none>";
    }

    // Must match the text that make_zips.py writes, byte for byte. Each of the 400 lines has 31
    // bytes with its line feed, 12,400 in all, so reading in pieces of 4096 takes several calls.
    static std::string expectedText()
    {
        std::string text;
        char line[64];
        for (int i = 0; i < 400; ++i) {
            std::snprintf(line, sizeof line, "line %05d of the stored entry\n", i);
            text += line;
        }
        return text;
    }

    static inline std::unique_ptr<test::TempDir> s_dir;
};

// Runs f and returns the message of the error it raised. Only LedgerliftError is caught; any other
// exception goes on to gtest and fails the test.
template <typename F> std::string errorOf(F&& f)
{
    try {
        f();
    } catch (const LedgerliftError& e) {
        return e.what();
    }
    return "<no error>";
}

TEST_F(ZipArchiveTest, StoredAndDeflatedEntriesReadInPieces)
{
    const std::string text = expectedText();
    // All 256 byte values, 300 times over (76,800 bytes), so that zero bytes and line ends are
    // shown to pass through unchanged.
    std::string binary;
    for (int i = 0; i < 300; ++i)
        for (int b = 0; b < 256; ++b)
            binary += static_cast<char>(b);

    for (const char* archive : {"stored.zip", "deflated.zip"}) {
        SCOPED_TRACE(archive);
        TZipArchive zip;
        zip.OpenArchive(file(archive));
        EXPECT_EQ(zip.Mode(), TArchiveMode::ArchiveModeOpen);
        EXPECT_EQ(zip.ZipEntries().GetUncompressedSize("readme.txt"), static_cast<std::int64_t>(text.size()));
        // From single bytes to a piece larger than the whole entry; the content must not depend on
        // how it is cut.
        for (std::size_t piece : {1u, 7u, 4096u, 100000u}) {
            auto stream = zip.OpenFile("readme.txt");
            ASSERT_NE(stream, nullptr);
            EXPECT_EQ(readAll(*stream, piece), text) << "piece " << piece;
            // Reading on after the end must keep giving 0 and not start over or raise an error.
            char more;
            EXPECT_EQ(stream->read(&more, 1), 0u);
        }
    }

    TZipArchive zip;
    zip.OpenArchive(file("deflated.zip"));
    EXPECT_EQ(entryText(zip, "bin.dat"), binary);
    TZipArchive stored;
    stored.OpenArchive(file("stored.zip"));
    EXPECT_EQ(entryText(stored, "empty.txt"), "");
}

TEST_F(ZipArchiveTest, StoredEntryWindowHasTheCompressedSize)
{
    // The window of a stored entry is exactly its data: it ends before the next
    // header, whatever the piece size.
    const std::string archive = bytes("stored.zip");
    MemoryInputStream input(archive);
    TZipArchive zip;
    zip.OpenArchive(input);
    const TZipEntry* entry = zip.ZipEntries().Find("readme.txt");
    ASSERT_NE(entry, nullptr);
    // The following size checks hold just for a stored entry, where packed and unpacked data are
    // the same bytes.
    EXPECT_EQ(entry->CompressionMethod(), TCompressionMethod::cmStored);
    auto stream = entry->GetStream(input);
    EXPECT_EQ(stream->size(), entry->FLFile.compressedSize);
    // The 12,400 bytes are no multiple of 999: after twelve full pieces the last one has to stop
    // at 412 and not run into the next header.
    EXPECT_EQ(readAll(*stream, 999).size(), entry->FLFile.compressedSize);
}

// The asked name is normalised like the stored one, so a leading slash, a drive letter or doubled
// backslashes in the question do no harm. A single backslash is an ordinary character, which is
// why "docs/single.txt" finds nothing.
TEST_F(ZipArchiveTest, NamesAreNormalisedAndCompareWithoutCase)
{
    TZipArchive zip;
    zip.OpenArchive(file("names.zip"));
    const TZipEntries& entries = zip.ZipEntries();
    EXPECT_EQ(entries.Count(), 8);

    // clang-format off
    const struct { const char* asked; const char* content; } cases[] = {
        {"Folder/Ledgerlift",    "program"},
        {"folder/LEDGERLIFT",    "program"},
        {"/FOLDER/ledgerlift",   "program"},
        {"docs/guide.txt",       "guide"},   // stored with two backslashes
        {"DOCS\\\\GUIDE.TXT",    "guide"},
        {"docs\\single.txt",     "single"},  // a single backslash stays as it is
        {"docs/single.txt",      "<none>"},
        {"temp/drive.txt",       "drive"},   // stored as C:/temp/drive.txt
        {"D:/temp/drive.txt",    "drive"},
        {"rooted.txt",           "rooted"},  // stored as /rooted.txt
        {"twice.txt",            "second"},  // the later of two equal names wins
        {"missing.txt",          "<none>"},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(entryText(zip, c.asked), c.content) << c.asked;

    EXPECT_TRUE(entries.Exists("FOLDER/LEDGERLIFT"));
    // A folder entry is not found without its closing slash.
    EXPECT_FALSE(entries.Exists("Folder"));
    // A missing entry reports size 0, just like an empty one; Exists tells them apart.
    EXPECT_EQ(entries.GetUncompressedSize("missing.txt"), 0);
    EXPECT_EQ(entries.OpenFile("missing.txt", *std::make_unique<MemoryInputStream>("")), nullptr);
    // FileName keeps the name as stored, here with two backslashes, while ZipFileName gives the
    // normalised form.
    EXPECT_EQ(entries.Item(1).FileName(), "docs\\\\guide.txt");
    EXPECT_EQ(entries.Item(1).ZipFileName(), "docs/guide.txt");
    EXPECT_EQ(entries.Item(3).ZipFileName(), "temp/drive.txt");
    EXPECT_FALSE(entries.Item(0).IsFolder());
    EXPECT_TRUE(entries.Item(5).IsFolder());
    // A folder entry exists but has no data to stream, so opening it raises an error instead of
    // returning nullptr as for a missing name.
    EXPECT_EQ(errorOf([&] { zip.OpenFile("folder/"); }), "Can't get the stream for folder");
}

// Pairs of backslashes must become "/" before the drive letter is looked for: the last drive case
// has two backslashes after "C:" and still loses its prefix. Of several leading slashes just one
// is removed.
TEST_F(ZipArchiveTest, NormalizeZipName)
{
    // clang-format off
    const struct { const char* name; const char* normalised; } cases[] = {
        {"a\\\\b\\\\c",    "a/b/c"},
        {"a\\\\\\b",       "a/\\b"},    // three backslashes: one pair, one left
        {"a\\b",           "a\\b"},
        {"C:/x/y",         "x/y"},
        {":/x",            ":/x"},      // no drive letter before ":/"
        {"C:\\\\x",        "x"},
        {"//x",            "/x"},       // only one leading "/" goes
        {"",               ""},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeZipName(c.name), c.normalised) << c.name;
}

// The end record has 22 bytes and is followed by the comment, so it starts 22 plus the comment
// length before the end of the file. With 236 that is 258 bytes from the end: two bytes of the
// signature fall into the second 256-byte block and two into the first. The search therefore has
// to join neighbouring blocks.
TEST_F(ZipArchiveTest, EndRecordAtTheEdgesOfTheSearch)
{
    // clang-format off
    const struct { const char* archive; int entries; std::int64_t fromEnd; } cases[] = {
        // A 65,535-byte comment: the record starts the searched span.
        {"comment_max.zip",              1, 22 + 65535},
        // Records straddling the first two 256-byte search blocks; with 236 the
        // signature itself spans the two blocks.
        {"comment_236.zip",              2, 22 + 236},
        {"comment_240.zip",              2, 22 + 240},
        // A signature in the last 22 bytes cannot start a record and is passed over.
        {"comment_tail_signature.zip",   1, 22 + 9},
        // A whole record inside the comment is nearer to the end and wins: it
        // describes an empty archive.
        {"comment_record.zip",           0, 22 + 4},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        const std::string archive = bytes(c.archive);
        MemoryInputStream input(archive);
        TCentralDirectory directory;
        ASSERT_TRUE(directory.Read(input));
        EXPECT_EQ(directory.FEOCD.position, static_cast<std::int64_t>(archive.size()) - c.fromEnd);
        EXPECT_EQ(directory.FZes.Count(), c.entries);
        // The record inside the comment describes no entries, so there is nothing to open in that
        // case.
        if (c.entries > 0) {
            EXPECT_EQ(directory.FEOCD.totalEntries, c.entries);
            EXPECT_GT(directory.FEOCD.centralDirectoryOffset, 0u);
            TZipArchive zip;
            zip.OpenArchive(file(c.archive));
            // The archive is opened again by path, and the entry is read to show that the offsets
            // of the record that was found lead to real data.
            EXPECT_EQ(entryText(zip, "A.TXT"), "alpha");
        }
    }
}

TEST_F(ZipArchiveTest, Errors)
{
    TZipArchive zip;
    const std::string missing = file("no-such.zip");
    EXPECT_EQ(errorOf([&] { zip.OpenArchive(missing); }), "Cannot open file " + missing);
    // A folder exists but is no readable file, and must give the same message as a missing one.
    EXPECT_EQ(errorOf([&] { zip.OpenArchive(s_dir->path().string()); }), "Cannot open file " + s_dir->path().string());
    // The same object is used for all three archives. After each failure it must be back in the
    // closed state, with no entries left, and OpenFile must then return nullptr rather than raise
    // an error.
    for (const char* archive : {"empty_archive.zip", "bad_central.zip", "bad_local.zip"}) {
        EXPECT_EQ(errorOf([&] { zip.OpenArchive(file(archive)); }), "Can't open zip archive") << archive;
        EXPECT_EQ(zip.Mode(), TArchiveMode::ArchiveModeNone);
        EXPECT_EQ(zip.ZipEntries().Count(), 0);
        EXPECT_EQ(zip.OpenFile("a.txt"), nullptr);
    }
    // An unsupported method does not keep the archive from opening; the entry is listed, and the
    // error comes when its stream is asked for.
    for (const char* archive : {"deflate64.zip", "bzip2.zip"}) {
        TZipArchive other;
        other.OpenArchive(file(archive));
        ASSERT_TRUE(other.ZipEntries().Exists("a.txt"));
        EXPECT_EQ(errorOf([&] { other.OpenFile("a.txt"); }), "Unsupported compression method") << archive;
    }
    // Damage inside the packed data shows neither on opening the archive nor on opening the entry,
    // but while the stream is read. The wording of that error is left open.
    TZipArchive damaged;
    damaged.OpenArchive(file("bad_deflate.zip"));
    auto stream = damaged.OpenFile("a.txt");
    ASSERT_NE(stream, nullptr);
    const std::string error = errorOf([&] { readAll(*stream, 4096); });
    EXPECT_NE(error, "<no error>");
    EXPECT_FALSE(error.empty());
}

TEST_F(ZipArchiveTest, SubStreamSeekRules)
{
    const std::string base = "0123456789abcdef";
    MemoryInputStream input(base);
    // The window covers the bytes 4 to 11 of the base, and its positions count from 0 at its own
    // start. Seeking to 2 and reading three bytes gives "678" and leaves position 5; one step back
    // is 4, and two before the end is 6, where "ab" is all that remains of the 16 bytes asked for.
    TZipSubStream window(input, 4, 8); // "456789ab"
    char buffer[16] = {};
    EXPECT_EQ(window.seek(2, SeekOrigin::Begin), 2);
    ASSERT_EQ(window.read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "678");
    EXPECT_EQ(window.seek(-1, SeekOrigin::Current), 4);
    EXPECT_EQ(window.seek(-2, SeekOrigin::End), 6);
    ASSERT_EQ(window.read(buffer, 16), 2u);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    EXPECT_EQ(window.read(buffer, 16), 0u);
    EXPECT_EQ(window.seek(0, SeekOrigin::End), 8); // the end itself is allowed

    // clang-format off
    const struct { std::int64_t offset; SeekOrigin origin; const char* error; } bad[] = {
        {-1, SeekOrigin::Begin,   "negative position"},
        {-9, SeekOrigin::End,     "negative position"},
        {9,  SeekOrigin::Begin,   "invalid position"},
        {1,  SeekOrigin::End,     "invalid position"},
        {INT64_MAX, SeekOrigin::End, "invalid position"},
        {INT64_MIN, SeekOrigin::End, "negative position"},
    };
    // clang-format on
    for (const auto& c : bad)
        EXPECT_EQ(errorOf([&] { window.seek(c.offset, c.origin); }), c.error) << c.offset;
    EXPECT_EQ(window.position(), 8); // a refused seek leaves the position
    EXPECT_EQ(errorOf([&] { window.write("x", 1); }), "Unsupported feature");

    // A window reaching past the end of its base stream gives what is there.
    TZipSubStream pastEnd(input, 12, 100);
    // The base has 16 bytes, so from offset 12 there are 4 to give, although the window claims
    // 100. The next read reports the end.
    EXPECT_EQ(pastEnd.read(buffer, 16), 4u);
    EXPECT_EQ(pastEnd.read(buffer, 16), 0u);
}

TEST_F(ZipArchiveTest, EveryPrefixAndDamagedByteIsHandled)
{
    // Cut or corrupted archives either open or raise the reader's error. Each
    // goes into a heap buffer of exactly its size, with no terminator behind it,
    // so that under the sanitizers a read one byte past the data is caught.
    for (const char* name : {"stored.zip", "deflated.zip", "names.zip"}) {
        SCOPED_TRACE(name);
        const std::string archive = bytes(name);
        // Opens the given bytes and drains each entry. What is read is not compared, as damaged
        // data may still unpack to something; an exception other than LedgerliftError would fail
        // the test.
        auto tryAll = [](std::string_view given) {
            const auto exact = std::make_unique<char[]>(given.size());
            std::copy(given.begin(), given.end(), exact.get());
            MemoryInputStream input(std::string_view(exact.get(), given.size()));
            TZipArchive zip;
            try {
                zip.OpenArchive(input);
            } catch (const LedgerliftError&) {
                return;
            }
            for (int i = 0; i < zip.ZipEntries().Count(); ++i) {
                // The inner try lets the loop go on to the next entry when one entry is damaged.
                try {
                    auto stream = zip.ZipEntries().Item(i).GetStream(input);
                    readAll(*stream, 333);
                } catch (const LedgerliftError&) {
                }
            }
        };
        // Archives above 2000 bytes are cut at every 97th length to limit the number of runs;
        // smaller ones are cut at each length, starting with the empty archive.
        for (std::size_t cut = 0; cut < archive.size(); cut += (archive.size() > 2000 ? 97 : 1))
            tryAll(std::string_view(archive).substr(0, cut));
        for (std::size_t at = 0; at < archive.size(); at += (archive.size() > 2000 ? 31 : 1)) {
            std::string damaged = archive;
            // The mask is not zero, so the byte is sure to change whatever its value was.
            damaged[at] = static_cast<char>(damaged[at] ^ 0xA5);
            tryAll(damaged);
        }
    }
}

} // namespace
