// Helpers for tests: the statement corpus beside the repository, temporary
// folders that clean up after themselves, and whole-file reads and writes.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ledgerlift::test {

// The corpus folder, or an empty path when it is absent (tests then skip).
std::filesystem::path CorpusDir();
// Every regular file below CorpusDir()/sub, sorted by name.
std::vector<std::filesystem::path> CorpusFiles(const std::string& sub);

// One column of the corpus list EXPECTED.tsv for the files below CorpusDir()/sub:
// file name (without "sub/") -> the cell's text. Empty when the list is absent.
std::map<std::string, std::string> CorpusExpectations(const std::string& sub, const std::string& column);

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// While it lives, writes that would make a regular file larger than bytes fail
// with EFBIG (SIGXFSZ ignored), as on a full disk: a save fails mid-write.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long m_savedLimit;
    void (*m_savedHandler)(int);
};

std::string ReadAll(const std::filesystem::path& file);
// Runs a shell command and returns what it printed; "command failed: ..." with
// that output when it exits other than 0.
std::string CommandOutput(const std::string& command);
void WriteAll(const std::filesystem::path& file, const std::string& bytes);

} // namespace ledgerlift::test

// Skips the current test with a message when the corpus is not there.
#define LL_REQUIRE_CORPUS()                                                                                            \
    do {                                                                                                               \
        if (::ledgerlift::test::CorpusDir().empty())                                                                   \
            GTEST_SKIP() << "statement corpus not found beside the repository; skipping";                              \
    } while (0)
