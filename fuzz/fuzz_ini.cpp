// Any bytes as a settings file: reading never fails, a file written and read
// again holds the same lines (so the same sections, keys and values), and the
// store's writes read back while the values it had stay as they were.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/text_file.h"
#include "settings/ini_document.h"
#include "settings/settings_helper.h"

namespace {

// A folder of its own for the files a run writes, removed at exit.
struct Scratch {
    // Memory-backed where possible: every write is synced to disk.
    std::string dir =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm/ll-fuzz-ini-XXXXXX" : "/tmp/ll-fuzz-ini-XXXXXX";
    Scratch()
    {
        if (!::mkdtemp(dir.data()))
            std::abort();
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
};

const std::string& scratchFile()
{
    static const Scratch scratch;
    static const std::string path = scratch.dir + "/settings.ini";
    return path;
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ledgerlift;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    IniDocument doc = IniDocument::FromBytes(bytes);
    const auto language = doc.ReadValue("main", "language", TStorage::kMaxValueLength);
    check(!language || language->size() <= 4 * TStorage::kMaxValueLength);
    (void)doc.SectionValues("main_List");
    doc.WriteValue("main", "FuzzKey", "fuzz value");
    doc.WriteValue("main_list", "0", "item");
    IniDocument again = IniDocument::FromBytes(doc.ToBytes());
    check(again.encoding() == doc.encoding() || doc.encoding() == TextEncoding::Windows1252);
    check(again.lines() == doc.lines());
    check(again.ReadValue("MAIN", "fuzzkey") == std::optional<std::string>("fuzz value"));
    check(again.ReadValue("Main_List", "0") == std::optional<std::string>("item"));
    check(again.DeleteKey("main", "fuzzkey") && !again.HasKey("main", "fuzzkey"));
    again.EraseSection("main_list");
    check(!again.HasKey("main_list", "0"));

    // The same bytes through the store, as the program reads a settings file.
    const std::string& path = scratchFile();
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        check(f != nullptr);
        check(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
        std::fclose(f);
    }
    TStorage store;
    store.AssignFile(path);
    const std::string absent = "\x01";
    const std::string storedLanguage = store.ReadString("language", absent);
    (void)store.ReadInteger("formtop", 0);
    (void)store.ReadBoolean("OpenAfterSave", true);
    (void)store.ReadFloat("f", 0);
    (void)store.ReadDate("d", 0);
    std::vector<std::string> list;
    store.ReadStringList("List", list);
    check(list.size() <= static_cast<std::size_t>(TStorage::kMaxListItems));
    store.WriteInteger("written", 42);
    check(store.ReadInteger("written", 0) == 42);
    store.WriteStringList("List", {"a", "b"});
    store.ReadStringList("list", list);
    check(list == std::vector<std::string>{"a", "b"});
    store.DeleteValue("written");
    check(!store.ValueStored("written"));
    check(store.ReadString("language", absent) == storedLanguage);
    return 0;
}
