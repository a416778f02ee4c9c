/*
 * Finds the running program through /proc and the temporary folder through the environment.
 */
#include "platform/folders.h"

#include <cstdlib>
#include <unistd.h>

namespace ledgerlift {

std::string ProgramFile()
{
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long path without an error, so a full buffer counts as unknown.
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size())
        return {};
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

std::string ProgramFolder()
{
    const std::string file = ProgramFile();
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::string TempFolder()
{
    const char* env = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, which also keeps back() off an empty string.
    std::string folder = env && *env ? env : "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace ledgerlift
