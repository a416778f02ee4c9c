// Statement and settings files are read once into one buffer, decoded to UTF-8,
// and cut into lines that are views into that buffer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ledgerlift {

enum class TextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Windows1252 };

struct TextDocument {
    std::string text; // the whole file as UTF-8, byte-order mark removed
    std::vector<std::string_view> lines; // views into text, without their line ends
    TextEncoding encoding = TextEncoding::Utf8;
};

// Reads a whole regular file. False when it cannot be opened or read, or is
// not a regular file (a device, a pipe, a folder); errorText then holds the
// reason ("No such file or directory", "not a regular file", ...).
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string* errorText = nullptr);

// A byte-order mark selects UTF-8 or UTF-16. Decoding goes by sequence: with a
// UTF-8 byte-order mark invalid bytes become U+FFFD; without one, well-formed
// UTF-8 sequences stay UTF-8 and every other byte is read as Windows-1252.
// U+0000 is dropped.
std::string DecodeText(std::string bytes, TextEncoding* detected = nullptr);

bool IsValidUtf8(std::string_view bytes);
std::string Windows1252ToUtf8(std::string_view bytes);

// Lines end at CR LF, LF or a lone CR. A final line end does not start another
// line, so "a\nb\n" has two lines and "" none.
std::vector<std::string_view> SplitLines(std::string_view text);

// Decodes bytes and splits the result; the document owns the text its lines view.
TextDocument MakeTextDocument(std::string bytes);

} // namespace ledgerlift
