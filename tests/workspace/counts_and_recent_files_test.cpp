/*
 * Checks the wording of counted nouns and the upkeep of the recent files list. The first test
 * feeds a table of forms, language and count to CountText and compares the text. The second fills
 * a list past its limit, adds one file again under another spelling, then sends the list through a
 * settings file into a fresh object to see that order and content survive.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "i18n/plural_forms.h"
#include "settings/settings_helper.h"
#include "test_support.h"
#include "workspace/recent_files.h"

using namespace ledgerlift;

// The forms each language's rule picks; a wrong rule shows as "21 файлов".
TEST(CountText, EachLanguageTakesItsPluralForm)
{
    struct Case {
        const char* language;
        const char* forms;
        long long count;
        const char* expected;
    };
    // The teens and the compound numbers tell the rules apart: Russian 21 takes the first form but
    // 12 the third, while Polish keeps its first form for 1 alone, so 21 takes the third.
    const Case cases[] = {
        {"en", "%d file|%d files", 1, "1 file"},
        {"en-ca", "%d file|%d files", 0, "0 files"},
        {"de", "%d Datei|%d Dateien", 106, "106 Dateien"},
        {"fr", "%d fichier|%d fichiers", 0, "0 fichier"},
        {"fr", "%d fichier|%d fichiers", 2, "2 fichiers"},
        {"pt", "%d arquivo|%d arquivos", 1, "1 arquivo"},
        {"ru", "%d файл|%d файла|%d файлов", 1, "1 файл"},
        {"ru", "%d файл|%d файла|%d файлов", 21, "21 файл"},
        {"ru", "%d файл|%d файла|%d файлов", 3, "3 файла"},
        {"ru", "%d файл|%d файла|%d файлов", 12, "12 файлов"},
        {"uk", "%d файл|%d файли|%d файлів", 111, "111 файлів"},
        {"pl", "%d plik|%d pliki|%d plików", 1, "1 plik"},
        {"pl", "%d plik|%d pliki|%d plików", 22, "22 pliki"},
        {"pl", "%d plik|%d pliki|%d plików", 21, "21 plików"},
        {"pl", "%d plik|%d pliki|%d plików", 14, "14 plików"},
        {"ru", "%d file|%d files", 5, "5 files"}, // fewer forms than the rule: the last
        {"en", "no count", 3, "no count"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountText(c.forms, c.language, c.count), c.expected) << c.language << " " << c.count;
}

TEST(RecentFiles, NewestFirstWithoutRepeatsAndAtMostTen)
{
    test::TempDir dir;
    TStorage storage;
    storage.AssignFile((dir.path() / "settings.ini").string());
    RecentFiles recent;
    for (int i = 0; i < 12; ++i)
        recent.Add((dir.path() / ("f" + std::to_string(i) + ".ofx")).string());
    // The folder "sub" is never created, so the spelling has to be resolved without it being on
    // disk.
    recent.Add((dir.path() / "sub" / ".." / "f5.ofx").string()); // the same file, named otherwise
    ASSERT_EQ(recent.Files().size(), RecentFiles::kMaxFiles);
    EXPECT_EQ(recent.Files()[0], (dir.path() / "f5.ofx").string());
    EXPECT_EQ(recent.Files()[1], (dir.path() / "f11.ofx").string());
    // Twelve adds leave f11 to f2; adding f5 again moves it to the front and pushes nothing out,
    // so f2 stays last.
    EXPECT_EQ(recent.Files()[9], (dir.path() / "f2.ofx").string()); // f0 and f1 fell off
    EXPECT_EQ(std::count(recent.Files().begin(), recent.Files().end(), (dir.path() / "f5.ofx").string()), 1);

    recent.Store(storage);
    storage.Flush();
    TStorage again;
    again.AssignFile((dir.path() / "settings.ini").string());
    RecentFiles loaded;
    loaded.Load(again);
    EXPECT_EQ(loaded.Files(), recent.Files());
}
