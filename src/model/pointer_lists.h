// Small helpers for the lists of pointers the records keep of one another.
#pragma once

#include <cstddef>
#include <vector>

namespace ledgerlift::detail {

// Searching from the end finds the one occurrence at once in the usual case of
// removing the newest transaction first.
template <typename T> bool eraseLast(std::vector<T*>& list, const T* item)
{
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i] == item) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

} // namespace ledgerlift::detail
