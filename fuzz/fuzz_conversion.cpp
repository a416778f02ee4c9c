// The whole conversion on arbitrary bytes: a statement file is loaded into the
// workspace (OFX or QIF reader by the first byte) and every row is written as
// CSV and clipboard text, with quoting or cleaning.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "export/csv_writer.h"
#include "platform/locale_facts.h"
#include "workspace/main_options.h"
#include "workspace/parsed_file_presenter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ledgerlift;
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    // On tmpfs, where the writers' flush to disk costs nothing; removed at exit.
    static const struct Scratch {
        std::string dir = "/dev/shm/ledgerlift-fuzz-XXXXXX";
        Scratch()
        {
            if (!::mkdtemp(dir.data()))
                std::abort();
        }
        ~Scratch() { std::filesystem::remove_all(dir); }
    } scratch;
    static const std::string folder = scratch.dir + "/";
    const std::string input = folder + ((flags & 1) ? "in.qif" : "in.qfx");
    const std::string output = folder + "out.csv";
    if (std::FILE* f = std::fopen(input.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    }

    ScopedLocale pin((flags & 2) ? LocaleFacts::germanDE() : LocaleFacts::englishUS());
    TParsedFilePresenter presenter;
    TMainOptions options;
    options.FixReferences = flags & 4;
    options.Clean = flags & 16;
    presenter.ShowFile(input, "", (flags >> 5) % 3);
    if (flags & 8)
        SaveCSVPoshFile(presenter, output, nullptr);
    else
        SaveCSVFile(presenter, options, output, nullptr);
    SaveCSVMintFile(presenter, options, output, nullptr);
    SaveCSVFileCategories(presenter, options, output, nullptr);
    SaveCSVFileMemorized(presenter, options, output, nullptr);
    (void)ClipboardText(presenter, options, ActiveSection::Transactions);
    presenter.ResetToPreviousState();
    return 0;
}
