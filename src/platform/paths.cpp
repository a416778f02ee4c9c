/*
 * Cuts paths by text search alone; non-empty parts view the caller's characters, which must
 * outlive them.
 */
#include "platform/paths.h"

namespace ledgerlift {

std::string_view FolderPart(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::string_view NamePart(std::string_view path)
{
    return path.substr(FolderPart(path).size());
}

std::string_view ExtensionPart(std::string_view path)
{
    // Only the name is searched, so a folder's dot does not count: "a.b/c" gives empty.
    const std::string_view name = NamePart(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

} // namespace ledgerlift
