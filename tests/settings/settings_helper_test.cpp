#include "settings/settings_helper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/date_value.h"
#include "platform/error.h"
#include "platform/locale_facts.h"
#include "platform/text_file.h"
#include "platform/text_trim.h"
#include "settings/ini_document.h"
#include "test_support.h"

using namespace ledgerlift;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// A store assigned to "settings.ini" in a fresh folder, the file holding text.
struct StoreOnFile {
    // The order of these members matters: file is built from dir, and dir is destroyed last, so
    // the folder outlives the store.
    test::TempDir dir;
    fs::path file = dir / "settings.ini";
    TStorage store;

    explicit StoreOnFile(const std::string& text = {})
    {
        // Empty text makes no file at all, so a store on a file that does not exist yet can be
        // tested too.
        if (!text.empty())
            test::WriteAll(file, text);
        store.AssignFile(file.string());
    }
    std::string text() const { return test::ReadAll(file); }
};

// Sets (or, given nullopt, unsets) an environment variable for one test and
// restores it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass string
    // literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

} // namespace

TEST(TStorage, ReadsValuesByTheFileRules)
{
    // Each row gives the raw text after "key=" and what the three readers make of it. Quotes come
    // off only as a matching pair, so "mixed' keeps both marks. Hexadecimal is taken as 32 bits,
    // so $FFFFFFFF reads as -1, while the decimal 2147483648 is one above the largest int and
    // gives the default 7. The lowest int is written as -2147483647 - 1 because 2147483648 is not
    // an int literal.
    struct Case {
        const char* stored;
        const char* asString;
        int asInteger; // default 7
        bool asBoolean; // default true
    };
    // clang-format off
    const Case cases[] = {
        {"  text  ",        "text",          7,  true},
        {"\"quoted\"",      "quoted",        7,  true},
        {"'single'",        "single",        7,  true},
        {"\"mixed'",        "\"mixed'",      7,  true},
        {"\"",              "\"",            7,  true},
        {"",                "",              7,  true},
        {"-12",             "-12",           -12, true},
        {"+5",              "+5",            5,  true},
        {"0x10",            "0x10",          16, true},
        {"0X1f",            "0X1f",          31, true},
        {"$10",             "$10",           16, true},
        {"$FFFFFFFF",       "$FFFFFFFF",     -1, true},
        {"0x",              "0x",            7,  true},
        {"$",               "$",             7,  true},
        {"2147483647",      "2147483647",    2147483647, true},
        {"-2147483648",     "-2147483648",   -2147483647 - 1, true},
        {"2147483648",      "2147483648",    7,  true},
        {"12abc",           "12abc",         7,  true},
        {"yes",             "yes",           7,  true},
        {"2",               "2",             2,  true},
        {"0",               "0",             0,  false},
        {"a=b",             "a=b",           7,  true},
    };
    // clang-format on
    for (const auto& c : cases) {
        StoreOnFile s("[main]\r\nkey=" + std::string(c.stored) + "\r\n");
        EXPECT_EQ(s.store.ReadString("key", "default"), c.asString) << "stored: " << c.stored;
        EXPECT_EQ(s.store.ReadInteger("key", 7), c.asInteger) << "stored: " << c.stored;
        // Of these rows just "0" reads as false. Text that is no number, such as "yes", falls back
        // to the default, which is true here.
        EXPECT_EQ(s.store.ReadBoolean("key", true), c.asBoolean) << "stored: " << c.stored;
    }
}

// A settings file trims blanks and tabs only: any other control character is
// part of a name or a value, kept as written, unlike a statement field.
TEST(IniDocument, TrimsBlanksAndTabsOnly)
{
    struct Case {
        const char* file;
        const char* section;
        const char* key;
        std::optional<std::string> value;
    };
    // clang-format off
    const Case cases[] = {
        {"[main]\nk= \t v \t \n",       "main",     "k",      "v"},
        {"[main]\n\t k \t=v\n",          "main",     "k",      "v"},
        {" \t[ main ]\t\nk=v\n",         "main",     "k",      "v"},
        {"[main]\nk=\fv\x11\n",          "main",     "k",      "\fv\x11"},
        {"[main]\nk=\x01\n",             "main",     "k",      "\x01"},
        {"[main]\n\fk=v\n",              "main",     "k",      std::nullopt},
        {"[main]\n\fk=v\n",              "main",     "\fk",    "v"},
        {"[\vmain]\nk=v\n",              "main",     "k",      std::nullopt},
        {"\v[main]\nk=v\n",              "main",     "k",      std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases) {
        const IniDocument doc = IniDocument::FromBytes(c.file);
        EXPECT_EQ(doc.ReadValue(c.section, c.key), c.value) << testing::PrintToString(std::string(c.file));
    }
    // The same text as a statement field loses them.
    EXPECT_EQ(TrimBlanks("\fv\x11"), "v");
}

TEST(TStorage, NamesIgnoreCaseAndAbsentKeysGiveTheDefault)
{
    StoreOnFile s("; comment\n[MAIN]\nLanguage=de\nempty=\n[other]\nmissing=x\n");
    EXPECT_EQ(s.store.ReadString("language", "en"), "de");
    EXPECT_EQ(s.store.ReadString("LANGUAGE", "en"), "de");
    EXPECT_EQ(s.store.ReadString("missing", "dflt"), "dflt"); // only "main" counts
    // A key with nothing after its equals sign still counts as stored, so reading it gives "" and
    // not the default.
    EXPECT_TRUE(s.store.ValueStored("EMPTY"));
    EXPECT_EQ(s.store.ReadString("empty", "dflt"), "");
    EXPECT_FALSE(s.store.ValueStored("missing"));

    s.store.WriteString("LANGUAGE", "fr");
    // The line is replaced where it stands and takes the caller's spelling of the key, while the
    // section header keeps its own.
    EXPECT_EQ(s.text(), "; comment\n[MAIN]\nLANGUAGE=fr\nempty=\n[other]\nmissing=x\n");
}

TEST(TStorage, LongValuesAreCutTo2047Characters)
{
    // The value has 3000 characters in both encodings' terms, but the accented one takes 6000
    // bytes. The limit counts characters, so 2 * 2047 = 4094 bytes remain and no character is
    // split.
    std::string ascii(3000, 'a');
    std::string accented;
    for (int i = 0; i < 3000; ++i)
        accented += "\xC3\xA9"; // é, two bytes
    StoreOnFile s("[main]\nascii=" + ascii + "\naccented=" + accented + "\n");
    EXPECT_EQ(s.store.ReadString("ascii", ""), std::string(2047, 'a'));
    EXPECT_EQ(s.store.ReadString("accented", ""), accented.substr(0, 2 * 2047));
}

TEST(TStorage, WritesReplaceInPlaceAppendToTheSectionAndKeepOtherLines)
{
    StoreOnFile s("# kept\r\n[main]\r\na=1\r\nb=2\r\n\r\n[main_list]\r\n0=x\r\n");
    s.store.WriteString("a", "one");
    s.store.WriteInteger("c", -3);
    s.store.WriteBoolean("d", true);
    s.store.DeleteValue("b");
    s.store.DeleteValue("not there");
    // New keys go after the last key of the section, before the blank line that parts it from
    // [main_list], and they take over the file's CRLF line ends. Deleting the absent key changed
    // nothing.
    EXPECT_EQ(s.text(), "# kept\r\n[main]\r\na=one\r\nc=-3\r\nd=1\r\n\r\n[main_list]\r\n0=x\r\n");

    // With no existing line ends to follow, a new file gets plain LF.
    StoreOnFile fresh;
    fresh.store.WriteString("k", "v");
    EXPECT_EQ(fresh.text(), "[main]\nk=v\n");
    // A value cannot span lines: line breaks become blanks rather than new keys.
    fresh.store.WriteString("k", "line1\r\n[evil]\nx=1");
    // Each break character becomes one blank: "\r\n" leaves two after line1 and the single "\n"
    // leaves one before x=1.
    EXPECT_EQ(fresh.store.ReadString("k", ""), "line1  [evil] x=1");
    EXPECT_FALSE(fresh.text().find("\n[evil]") != std::string::npos);
}

TEST(TStorage, StringLists)
{
    StoreOnFile s;
    s.store.WriteStringList("DateFormatList", {"a", "b", "c", "d", "e"});
    // The second list is shorter on purpose: items 3 and 4 of the first must go, or they would
    // stay behind as orphans in the item section.
    s.store.WriteStringList("DateFormatList", {"x", "y", "z"});
    EXPECT_EQ(s.text(), "[main]\nDateFormatList=3\n[main_DateFormatList]\n0=x\n1=y\n2=z\n");
    std::vector<std::string> list{"old"};
    s.store.ReadStringList("dateformatlist", list);
    EXPECT_EQ(list, (std::vector<std::string>{"x", "y", "z"}));

    // Writing an empty list removes the count and the item section together, rather than storing a
    // count of 0.
    s.store.WriteStringList("DateFormatList", {});
    EXPECT_FALSE(s.store.ValueStored("DateFormatList"));
    EXPECT_EQ(s.text(), "[main]\n");

    // clang-format off
    struct Case { const char* file; std::vector<std::string> expected; };
    // A count that is no number or is negative gives an empty list. Items are found by their
    // number and not by line order, and quotes protect the blanks in " b ". With L=2 and no item
    // section, both items read as empty.
    const Case cases[] = {
        {"[main]\nL=3\n[main_L]\n0=a\n2=c\n",     {"a", "", "c"}},  // a missing item reads as empty
        {"[main]\nL=abc\n[main_L]\n0=a\n",         {}},
        {"[main]\nL=-2\n[main_L]\n0=a\n",          {}},
        {"[main]\nL=2\n[MAIN_l]\n1= \" b \" \n0=a\n", {"a", " b "}},
        {"[main]\nL=2\n",                          {"", ""}},
    };
    // clang-format on
    for (const auto& c : cases) {
        StoreOnFile f(c.file);
        // The old content shows that a read clears the list even when the result is empty.
        std::vector<std::string> read{"stale"};
        f.store.ReadStringList("L", read);
        EXPECT_EQ(read, c.expected) << c.file;
    }

    // A damaged count cannot make a read exhaust memory.
    StoreOnFile huge("[main]\nL=2147483647\n");
    std::vector<std::string> read;
    huge.store.ReadStringList("L", read);
    // The count of 2147483647 is capped before the list is filled.
    EXPECT_EQ(read.size(), static_cast<std::size_t>(TStorage::kMaxListItems));
}

TEST(TStorage, FloatsAndDatesFollowTheLocale)
{
    const DateValue date = EncodeDate(2024, 3, 7);
    {
        ScopedLocale pin(LocaleFacts::englishUS());
        StoreOnFile s;
        s.store.WriteFloat("f", 1234.5);
        s.store.WriteFloat("tiny", 0.1);
        // The whole part of a date value is the day and the fraction is the time, so adding 0.75
        // means 18:00 on the same day. Reading it back gives the plain date.
        s.store.WriteDate("d", date + 0.75); // the time of day is not kept
        EXPECT_EQ(s.text(), "[main]\nf=1234.5\ntiny=0.1\nd=3/7/2024\n");
        EXPECT_EQ(s.store.ReadFloat("f", 0), 1234.5);
        EXPECT_EQ(s.store.ReadFloat("tiny", 0), 0.1);
        EXPECT_EQ(s.store.ReadDate("d", 0), date);
    }
    {
        ScopedLocale pin(LocaleFacts::germanDE());
        // Under the German locale the comma is the decimal mark, so 1.5 is refused instead of
        // being misread, and 1,2,3 is no number either. There is no month 31, so that date gives
        // the default, while the two-digit year 24 is taken as 2024.
        StoreOnFile s("[main]\ndot=1.5\nbad=1,2,3\nnotdate=31.31.2024\nshort=7.3.24\n");
        s.store.WriteFloat("f", -1234.5);
        s.store.WriteDate("d", date);
        // The decimal mark follows the locale, but no thousands separator is written.
        EXPECT_EQ(s.store.ReadString("f", ""), "-1234,5");
        EXPECT_EQ(s.store.ReadString("d", ""), "07.03.2024");
        EXPECT_EQ(s.store.ReadFloat("f", 0), -1234.5);
        EXPECT_EQ(s.store.ReadDate("d", 0), date);
        EXPECT_EQ(s.store.ReadFloat("dot", 9), 9);
        EXPECT_EQ(s.store.ReadFloat("bad", 9), 9);
        EXPECT_EQ(s.store.ReadDate("notdate", 1), 1);
        EXPECT_EQ(s.store.ReadDate("short", 1), date);
    }
}

TEST(TStorage, UnassignedStoreReadsDefaultsAndWritesNothing)
{
    test::TempDir dir;
    TStorage store;
    EXPECT_EQ(store.FileName(), "");
    EXPECT_EQ(store.StorageFolder(), "");
    store.WriteString("k", "v");
    store.WriteStringList("l", {"a"});
    store.DeleteValue("k");
    EXPECT_EQ(store.ReadString("k", "d"), "d");
    EXPECT_EQ(store.ReadInteger("k", 4), 4);
    EXPECT_FALSE(store.ValueStored("k"));
    // Without a file the list is left as it was, unlike a read from an assigned store, which
    // clears it first.
    std::vector<std::string> list{"kept"};
    store.ReadStringList("l", list);
    EXPECT_EQ(list, std::vector<std::string>{"kept"});

    store.AssignFile((dir / "x.ini").string());
    // The folder comes back with a closing slash, so a file name can be appended directly.
    EXPECT_EQ(store.StorageFolder(), dir.path().string() + "/");
    EXPECT_EQ(store.ReadString("k", "d"), "d");
    EXPECT_FALSE(fs::exists(dir / "x.ini")); // made by the first write only
}

// A file given to the program to read settings from is read and never
// written: whatever the program sets or flushes leaves it as it was.
TEST(TStorage, AReadOnlyStoreNeverChangesItsFile)
{
    const std::string text = "; hand-made\r\n[main]\r\nlanguage=de\r\nL=1\r\n[main_L]\r\n0=a\r\n";
    StoreOnFile s(text);
    struct stat before { };
    ASSERT_EQ(::stat(s.file.c_str(), &before), 0);
    {
        TStorage store;
        store.AssignFile(s.file.string(), StorageAccess::ReadOnly);
        EXPECT_TRUE(store.IsAssigned());
        EXPECT_TRUE(store.IsReadOnly());
        EXPECT_EQ(store.ReadString("language", ""), "de");
        store.WriteString("installed", "45000");
        store.WriteString("language", "fr");
        store.WriteInteger("formtop", 3);
        store.WriteBoolean("Maximized", true);
        store.WriteFloat("f", 1.5);
        store.WriteDate("d", 45000);
        store.WriteStringList("L", {"x", "y"});
        store.WriteStringList("M", {});
        store.DeleteValue("language");
        store.Flush();
        store.Reload();
        EXPECT_EQ(store.ReadString("language", ""), "de");
        EXPECT_FALSE(store.ValueStored("installed"));
        std::vector<std::string> list;
        store.ReadStringList("L", list);
        EXPECT_EQ(list, std::vector<std::string>{"a"});
    }
    struct stat after { };
    ASSERT_EQ(::stat(s.file.c_str(), &after), 0);
    EXPECT_EQ(s.text(), text);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(std::distance(fs::directory_iterator(s.dir.path()), fs::directory_iterator()), 1);

    // Not there: reads give the defaults and nothing makes the file.
    TStorage missing;
    missing.AssignFile((s.dir / "none.ini").string(), StorageAccess::ReadOnly);
    missing.WriteString("k", "v");
    EXPECT_EQ(missing.ReadString("k", "d"), "d");
    EXPECT_FALSE(fs::exists(s.dir / "none.ini"));

    // Assigning the file again without the mode makes the store writable.
    missing.AssignFile((s.dir / "none.ini").string());
    EXPECT_FALSE(missing.IsReadOnly());
    missing.WriteString("k", "v");
    EXPECT_EQ(missing.ReadString("k", "d"), "v");
}

TEST(TStorage, Utf16FilesStayUtf16)
{
    // "[main]\r\nname=Zoë\r\n" in UTF-16LE with its byte-order mark.
    const std::u16string text = u"[main]\r\nname=Zo\u00EB\r\n";
    std::string bytes = "\xFF\xFE";
    // Each unit is stored low byte first, as the mark FF FE announces: U+00EB becomes EB 00. The
    // store hands the same letter back as the UTF-8 bytes C3 AB.
    for (const char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    StoreOnFile s(bytes);
    EXPECT_EQ(s.store.ReadString("name", ""), "Zo\xC3\xAB");
    // The last character, U+1F3E0, needs the surrogate pair D83C DFE0 in UTF-16, so this write
    // covers more than one unit per character.
    s.store.WriteString("city", "K\xC3\xB6ln \xF0\x9F\x8F\xA0"); // Köln and a character outside the BMP
    const std::string written = s.text();
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written.substr(0, 2), "\xFF\xFE");
    TextEncoding encoding{};
    EXPECT_EQ(DecodeText(written, &encoding), "[main]\r\nname=Zo\xC3\xAB\r\ncity=K\xC3\xB6ln \xF0\x9F\x8F\xA0\r\n");
    EXPECT_EQ(encoding, TextEncoding::Utf16LE);

    // An odd number of bytes reads without harm.
    StoreOnFile odd(bytes + "x");
    EXPECT_EQ(odd.store.ReadString("name", ""), "Zo\xC3\xAB");
}

TEST(TStorage, RefusedWritesRaiseWithThePath)
{
    test::TempDir dir;
    test::WriteAll(dir / "plainfile", "x");
    // A folder that is a regular file refuses, whoever the user is.
    const std::string path = (dir / "plainfile" / "settings.ini").string();
    TStorage store;
    store.AssignFile(path);
    try {
        store.WriteString("k", "v");
        // FAIL records the failure and returns from the test; it does not throw, so the handler
        // below cannot swallow it.
        FAIL() << "no error";
    } catch (const LedgerliftError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
    EXPECT_THROW(store.WriteStringList("l", {"a"}), LedgerliftError);
    EXPECT_NO_THROW(store.DeleteValue("k")); // a refused deletion is not reported
    EXPECT_EQ(store.ReadString("k", "d"), "d");
}

TEST(TStorage, AWriteFailingHalfWayKeepsTheOldFile)
{
    test::TempDir dir;
    const std::string old = "[main]\nkeep=1\n";
    test::WriteAll(dir / "settings.ini", old);
    TStorage store;
    store.AssignFile((dir / "settings.ini").string());
    {
        // The 2000-byte value cannot fit under 1024 bytes, so the save breaks off part-way. The
        // block ends before the checks, so the limit is lifted again by then.
        test::FileSizeLimit limit(1024); // the disk fills up half-way
        EXPECT_THROW(store.WriteString("big", std::string(2000, 'x')), LedgerliftError);
    }
    EXPECT_EQ(test::ReadAll(dir / "settings.ini"), old);
    // One entry means that the failed save also cleaned up whatever it had begun to write.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(TStorage, WritesThroughASymbolicLinkKeepTheLink)
{
    test::TempDir dir;
    fs::create_directory(dir / "dotfiles");
    test::WriteAll(dir / "dotfiles" / "real.ini", "[main]\na=1\n");
    // The target is relative, so it counts from the folder of the link and not from the working
    // directory; the save has to resolve it that way.
    fs::create_symlink("dotfiles/real.ini", dir / "link.ini");
    TStorage store;
    store.AssignFile((dir / "link.ini").string());
    store.WriteString("b", "2");
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
    EXPECT_EQ(test::ReadAll(dir / "dotfiles" / "real.ini"), "[main]\na=1\nb=2\n");
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "dotfiles"), fs::directory_iterator()), 1);
}

TEST(AssignStorageFiles, PlacesEachFileByItsOwnRule)
{
    {
        // First run: both files go into Mirelda/, which is made now; the files
        // appear at their first write.
        test::TempDir base;
        // Declared after base, so the variable is restored before the folder is removed. With no
        // folder passed to AssignStorageFiles, this variable decides the place.
        ScopedEnv config("XDG_CONFIG_HOME", base.path().string());
        AssignStorageFiles("Ledgerlift");
        EXPECT_EQ(AppStorage().FileName(), base.path().string() + "/Mirelda/Ledgerlift.ini");
        EXPECT_EQ(CompanyStorage().FileName(), base.path().string() + "/Mirelda/mirelda.ini");
        EXPECT_TRUE(fs::is_directory(base / "Mirelda"));
        EXPECT_FALSE(fs::exists(base / "Mirelda" / "Ledgerlift.ini"));
        AppStorage().WriteString("language", "de");
        CompanyStorage().WriteString("k", "v");
        EXPECT_EQ(test::ReadAll(base / "Mirelda" / "Ledgerlift.ini"), "[main]\nlanguage=de\n");
        EXPECT_TRUE(fs::exists(base / "Mirelda" / "mirelda.ini"));
    }
    {
        // An application file left directly in the folder stays in use there.
        test::TempDir base;
        test::WriteAll(base / "Ledgerlift.ini", "[main]\nlanguage=fr\n");
        AssignStorageFiles("Ledgerlift", base.path().string());
        EXPECT_EQ(AppStorage().FileName(), base.path().string() + "/Ledgerlift.ini");
        EXPECT_EQ(AppStorage().ReadString("language", ""), "fr");
        // The existing application file does not draw the company file along: that one still goes
        // into the subfolder.
        EXPECT_EQ(CompanyStorage().FileName(), base.path().string() + "/Mirelda/mirelda.ini");
    }
    {
        // A folder that cannot be made shows at the first write, not before.
        test::TempDir dir;
        test::WriteAll(dir / "notafolder", "");
        const std::string base = (dir / "notafolder").string();
        EXPECT_NO_THROW(AssignStorageFiles("Ledgerlift", base));
        EXPECT_THROW(AppStorage().WriteString("k", "v"), LedgerliftError);
    }
    {
        // A relative XDG_CONFIG_HOME is ignored, so the folder is derived from HOME instead.
        ScopedEnv config("XDG_CONFIG_HOME", "relative/ignored");
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(RoamingAppDataFolder(), "/home/someone/.config/");
    }
    // Both stores live on after this test, so an empty name keeps them from pointing into
    // temporary folders that are gone.
    AppStorage().AssignFile("");
    CompanyStorage().AssignFile("");
}

// Without $XDG_CONFIG_HOME and $HOME (a service, a cron job, "env -i") the
// settings go below the home folder the password database gives, as with any
// Linux program, and never into a folder at the root.
TEST(AssignStorageFiles, WithoutHomeTheSettingsGoBelowTheUsersHomeFolder)
{
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    const std::string expected = std::string(user->pw_dir) + "/.config/";
    // clang-format off
    const std::optional<std::string> homes[] = {std::nullopt, "", "relative/home"};
    // clang-format on
    for (const auto& home : homes) {
        ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
        ScopedEnv homeVariable("HOME", home);
        EXPECT_EQ(RoamingAppDataFolder(), expected) << home.value_or("(unset)");
    }
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv homeVariable("HOME", "/home/someone/");
    EXPECT_EQ(RoamingAppDataFolder(), "/home/someone/.config/");
}

TEST(IniDocument, EveryPrefixOfAFileReadsCleanly)
{
    const std::string good = "\xEF\xBB\xBF[main]\r\nlanguage = \"de\"\r\nL=2\r\n[main_L]\r\n0=a\r\n1=b\r\n";
    for (std::size_t n = 0; n <= good.size(); ++n) {
        // An exact-size copy, so a read past the end shows under the sanitizers.
        const std::string prefix = good.substr(0, n);
        IniDocument doc = IniDocument::FromBytes(prefix);
        const auto value = doc.ReadValue("main", "language");
        if (n >= 28) {
            EXPECT_EQ(value, std::optional<std::string>("de")) << n;
        }
        // Writing must work on any cut, for example when the header has lost its bracket or the
        // text is empty, and the result must parse again.
        doc.WriteValue("main", "k", "v");
        EXPECT_EQ(IniDocument::FromBytes(doc.ToBytes()).ReadValue("MAIN", "K"), std::optional<std::string>("v")) << n;
    }
}

// A file the store rewrites must mean what it meant: every value written reads
// back, and the values it had before stay as they were. NULs are never part
// of a settings file, so a byte-order mark behind NULs at its start is still
// its byte-order mark; one that follows a mark is a character of the text.
TEST(TStorage, ARewrittenFileKeepsItsMeaning)
{
    auto utf16le = [](std::string_view ascii) {
        std::string out;
        for (const char c : ascii) {
            out += c;
            out += '\0';
        }
        return out;
    };
    struct Case {
        std::string file;
        std::string language; // as read before and after the write; "-" when absent
    };
    // clang-format off
    const Case cases[] = {
        {"\0\0\xEF\xBB\xBF[main]\nlanguage=de\n"s,                 "de"},
        {"\0\xFF\xFE"s + utf16le("[main]\r\nlanguage=de\r\n"),     "de"},
        {"\0\xFE\xFF\0[\0m\0a\0i\0n\0]\0\n\0l\0=\0x"s,             "-"},
        {"\xEF\xBB\xBF\0\xEF\xBB\xBF[main]\nlanguage=de\n"s,       "-"},  // a second mark hides the header
        {"\0\0\xEF\xBB\xBF\xFF[main]\nlanguage=de\n"s,             "-"},
        {"\0\0\xEF\xBB\xBF\n[main]\nlanguage=d\xE9\n"s,            "d\xEF\xBF\xBD"},
        {"\0\0\0"s,                                                "-"},
    };
    // clang-format on
    for (const Case& c : cases) {
        StoreOnFile s(c.file);
        const std::string label = testing::PrintToString(c.file);
        EXPECT_EQ(s.store.ReadString("language", "-"), c.language) << label;
        s.store.WriteString("installed", "45000");
        EXPECT_EQ(s.store.ReadString("installed", ""), "45000") << label;
        EXPECT_EQ(s.store.ReadString("language", "-"), c.language) << label;
        const IniDocument written = IniDocument::FromBytes(s.text());
        EXPECT_EQ(IniDocument::FromBytes(written.ToBytes()).lines(), written.lines()) << label;
    }
}

TEST(TStorage, FilesOfAnyContentReadWithoutHarm)
{
    std::string binary(1 << 16, '\0');
    // The fixed seed gives the same bytes on every run. The bytes come from bits 16 to 23 of the
    // state because the low bits of such a generator repeat after short periods.
    unsigned state = 12345;
    for (auto& c : binary) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    const std::string megabyteLine = "[main]\nlanguage=" + std::string(4 << 20, 'x') + "\nnext=1\n";
    std::string manyLines = "[main]\n";
    for (int i = 0; i < 100000; ++i)
        manyLines += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    // The last content is given an explicit length because it holds a zero byte; after its UTF-16
    // mark three bytes follow, one and a half units.
    for (const std::string& content : {binary, megabyteLine, manyLines, std::string("\xFF\xFE[\0m", 5)}) {
        StoreOnFile s(content);
        EXPECT_LE(s.store.ReadString("language", "").size(), TStorage::kMaxValueLength);
        std::vector<std::string> list;
        s.store.ReadStringList("language", list);
        s.store.WriteString("added", "yes");
        EXPECT_EQ(s.store.ReadString("added", ""), "yes");
    }
    StoreOnFile big(megabyteLine);
    EXPECT_EQ(big.store.ReadInteger("next", 0), 1);
    big.store.WriteString("next", "2");
    // Swapping one digit for another keeps the size, which shows that the 4 MiB line is saved
    // whole although reads of it are cut.
    EXPECT_EQ(big.text().size(), megabyteLine.size());
    StoreOnFile many(manyLines);
    EXPECT_EQ(many.store.ReadInteger("k99999", 0), 99999);
}
