// Any bytes as a language file: the sections obey the format's rules, and a
// translation pass over a window reads the file without harm.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <unordered_set>

#include "i18n/translator.h"
#include "platform/unicode_case.h"

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// A folder of its own for the files a run writes, removed at exit.
struct Scratch {
    // Memory-backed where possible: every write is synced to disk.
    std::string dir =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm/ll-fuzz-lng-XXXXXX" : "/tmp/ll-fuzz-lng-XXXXXX";
    Scratch()
    {
        if (!::mkdtemp(dir.data()))
            std::abort();
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
};

const std::string& scratchFolder()
{
    static const Scratch scratch;
    static const std::string path = scratch.dir + "/";
    return path;
}

class Window : public ledgerlift::ITranslatable {
public:
    void Translate(std::uint16_t, const std::string& value) override
    {
        ++texts;
        check(value.find('[') == std::string::npos);
    }
    std::string GetTranslateSectionName() const override { return "TfmMain"; }
    void PostTranslate() override { ++passes; }
    int texts = 0;
    int passes = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ledgerlift;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    std::unordered_set<std::string> names;
    std::size_t lineCount = 0;
    for (const auto& section : ParseLanguageData(bytes)) {
        check(!section.lines.empty());
        check(names.insert(LowerCaseFull(section.name)).second);
        for (const auto& line : section.lines) {
            check(!line.empty() && line.find('[') == std::string::npos);
            (void)ParseTranslationLine(line);
        }
        lineCount += section.lines.size();
    }
    check(lineCount <= LanguageDataLines(bytes).size());

    const std::string folder = scratchFolder();
    {
        std::FILE* f = std::fopen((folder + "xx.lng").c_str(), "wb");
        check(f != nullptr);
        check(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
        std::fclose(f);
    }
    TTesselTranslator translator("Ledgerlift");
    translator.PathList() = {folder};
    Window window;
    translator.Translate(&window);
    translator.SetLanguage("xx");
    check(window.passes == 2);
    return 0;
}
