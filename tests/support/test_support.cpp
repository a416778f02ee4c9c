/*
 * Gives tests their surroundings: scratch folders, whole-file access, shell output, a cap on file
 * size and the corpus look-ups. TempDir and FileSizeLimit undo their effect when destroyed, and
 * the cap holds for the whole process meanwhile. Both corpus look-ups start from CorpusDir and
 * return empty results when it finds no folder.
 */
#include "test_support.h"
#include <csignal>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace ledgerlift::test {

FileSizeLimit::FileSizeLimit(unsigned long bytes)
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges.
    m_savedLimit = limit.rlim_cur;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
    m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = m_savedLimit;
    // The limit goes back before the handler does; in the other order a large write in between
    // could raise SIGXFSZ with its default action, which ends the process.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_savedHandler);
}

std::filesystem::path CorpusDir()
{
    // A non-empty variable has the last word: if it names no folder, the result is empty and the
    // built-in path is not tried.
    if (const char* env = std::getenv("LEDGERLIFT_CORPUS_DIR"); env && *env)
        return std::filesystem::is_directory(env) ? std::filesystem::path(env) : std::filesystem::path();
    std::filesystem::path dir = LEDGERLIFT_CORPUS_DIR;
    return std::filesystem::is_directory(dir) ? dir : std::filesystem::path();
}

std::vector<std::filesystem::path> CorpusFiles(const std::string& sub)
{
    std::vector<std::filesystem::path> files;
    const auto root = CorpusDir();
    if (root.empty() || !std::filesystem::is_directory(root / sub))
        return files;
    for (const auto& entry : std::filesystem::directory_iterator(root / sub))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    // Directory iteration has no fixed order, so sorting makes runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

std::map<std::string, std::string> CorpusExpectations(const std::string& sub, const std::string& column)
{
    std::map<std::string, std::string> cellsByFile;
    const auto root = CorpusDir();
    if (root.empty())
        return cellsByFile;
    // If the list cannot be opened, the loop below ends at once and the map stays empty.
    std::ifstream in(root / "EXPECTED.tsv");
    const std::string prefix = sub + "/";
    std::vector<std::string> header;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells;
        std::stringstream row(line);
        // A trailing empty cell is dropped here, so a row can be shorter than the header; the size
        // check below turns such a gap into "".
        for (std::string cell; std::getline(row, cell, '\t');)
            cells.push_back(cell);
        if (header.empty()) {
            header = cells;
            continue;
        }
        const auto at = static_cast<std::size_t>(std::find(header.begin(), header.end(), column) - header.begin());
        if (!cells.empty() && cells[0].rfind(prefix, 0) == 0)
            cellsByFile[cells[0].substr(prefix.size())] = at < cells.size() ? cells[at] : std::string();
    }
    return cellsByFile;
}

TempDir::TempDir()
{
    // mkdtemp writes the real name over the X characters, so it needs a modifiable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "ledgerlift-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // A test may have taken rights away from the folder, which would block the removal. The
    // error_code forms keep the destructor from throwing.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

std::string ReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string CommandOutput(const std::string& command)
{
    std::string out;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return "command failed: " + command;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    // pclose waits for the command and returns its status, so it comes after the output is
    // drained.
    return ::pclose(pipe) == 0 ? out : "command failed: " + out;
}

void WriteAll(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace ledgerlift::test
