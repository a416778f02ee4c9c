// The ZIP container of an .xlsx workbook, written front to back into the
// temporary file of an AtomicFileWriter. Small parts are deflated whole; one
// large part is streamed: its text arrives in pieces that are deflated apart
// on worker threads (each ending on a byte boundary, the last one final) and
// written in order as one Deflate stream, each piece primed with the 32 KiB of
// text before it so that the split costs next to nothing in size.
//
// The streamed part begins with a head of fixed length that is stored, not
// deflated, so that it can be rewritten once the rest is known (a sheet's
// dimension comes first but is known last). Its local header is rewritten then
// too; the few bytes are written in place through a second descriptor.
//
// Sizes and offsets from XlsxWriterSettings::zip64From on are written as ZIP64
// records: the streamed part then keeps no sizes in its local header (they
// follow the data in a descriptor of 64-bit sizes), the central directory
// carries them in ZIP64 extra fields, and a ZIP64 end record comes before the
// classic one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/xlsx_writer.h"
#include "platform/atomic_file.h"

namespace ledgerlift {

class XlsxPackage {
public:
    XlsxPackage(AtomicFileWriter& file, const XlsxWriterSettings& settings);
    ~XlsxPackage();
    XlsxPackage(const XlsxPackage&) = delete;
    XlsxPackage& operator=(const XlsxPackage&) = delete;

    void AddPart(std::string_view name, std::string_view content);

    // Starts the streamed part (one at a time). head is at most 65,535 bytes.
    void BeginStreamedPart(std::string_view name, std::string_view head);
    // The text that follows the head; append to it, then call TextAppended.
    std::string& Text() { return m_text; }
    // Hands the text over for compression once it has grown to a chunk.
    void TextAppended()
    {
        if (m_text.size() >= m_chunkBytes)
            handOver(false);
    }
    // Compresses and writes what is left, then puts head (as long as the first)
    // in place of the first one.
    void EndStreamedPart(std::string_view head);

    // Writes the central directory; the package is complete.
    void Finish();

private:
    struct Entry {
        std::string name;
        std::uint32_t crc = 0;
        std::uint64_t compressedSize = 0;
        std::uint64_t size = 0;
        std::uint64_t offset = 0;
        bool zip64Sizes = false; // sizes in the ZIP64 field and after the data
    };
    class Compressor;

    void write(std::string_view bytes);
    void writeAt(std::uint64_t offset, std::string_view bytes);
    bool needs64(std::uint64_t value) const { return value >= m_zip64From; }
    std::string localHeader(const Entry& entry, bool sizesFollow) const;
    void handOver(bool last);

    AtomicFileWriter& m_file;
    std::uint64_t m_zip64From;
    std::size_t m_chunkBytes;
    unsigned m_threads;
    std::uint64_t m_offset = 0;
    std::vector<Entry> m_entries;
    int m_patchFd = -1;

    // The streamed part.
    Entry m_streamed;
    std::uint64_t m_headOffset = 0;
    std::size_t m_headSize = 0;
    std::string m_text;
    std::unique_ptr<Compressor> m_compressor;
};

} // namespace ledgerlift
