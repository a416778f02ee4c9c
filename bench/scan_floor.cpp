// The floor of any reader: the files read into memory and one memchr pass over
// each counting line feeds, as a process of its own.
//   scan_floor FILE...
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/text_file.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: scan_floor FILE...\n");
        return 2;
    }
    ledgerlift::TextDocument document;
    std::size_t lines = 0;
    for (int i = 1; i < argc; ++i) {
        if (!ledgerlift::ReadTextDocument(argv[i], document, nullptr, false))
            return 1;
        const std::string_view text = document.Text();
        for (const char* p = text.data(); const void* hit = std::memchr(p, '\n', text.size() - (p - text.data()));) {
            p = static_cast<const char*>(hit) + 1;
            ++lines;
        }
    }
    std::printf("%zu\n", lines);
    return 0;
}
