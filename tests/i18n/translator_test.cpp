/*
 * Follows language data from a file or the built-in copy through the translator to the windows
 * that show the texts. TestWindow takes the place of a real window and records what it receives,
 * while TranslatorOnFolders supplies a translator that searches two temporary folders. A test
 * usually writes a language file, sets the language and then looks at the recorded calls, so the
 * file must be there before SetLanguage. Locale and environment are pinned before the translator
 * is asked for the user's language. The last parts cover the process-wide translator and files of
 * arbitrary content.
 */
#include "i18n/translator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/locale_facts.h"
#include "test_support.h"

using namespace ledgerlift;
namespace fs = std::filesystem;

namespace {

// A window as the translator sees it: it records every text it is given.
class TestWindow : public ITranslatable {
public:
    explicit TestWindow(std::string section) : m_section(std::move(section)) { }
    void Translate(std::uint16_t iKey, const std::string& value) override
    {
        // The list keeps order and repetitions, the map only the last text of a key. For "1=a"
        // followed by "1=b" the list has two entries and the map holds "b".
        calls.emplace_back(iKey, value);
        texts[iKey] = value;
        // Called after the text is recorded and while the translator is still at work, so a test
        // can change the set of windows in the middle of a language change.
        if (onTranslate)
            onTranslate();
    }
    std::string GetTranslateSectionName() const override { return m_section; }
    void PostTranslate() override { ++postTranslates; }

    std::vector<std::pair<std::uint16_t, std::string>> calls;
    std::map<std::uint16_t, std::string> texts;
    // Counts finished translations, including those that brought no text, which an empty list of
    // calls could not show.
    int postTranslates = 0;
    std::function<void()> onTranslate;

private:
    std::string m_section;
};

using Calls = std::vector<std::pair<std::uint16_t, std::string>>;

// A translator whose folders are a per-user and a program folder of a fresh
// temporary folder.
struct TranslatorOnFolders {
    // Declared first, since the two paths below are built from it and members are initialised in
    // order of declaration. It is also destroyed last, after the translator that reads from it.
    test::TempDir dir;
    fs::path user = dir / "user";
    fs::path program = dir / "program";
    TTesselTranslator translator{"Ledgerlift"};

    TranslatorOnFolders()
    {
        fs::create_directories(user);
        fs::create_directories(program);
        // The order is the order of search: the user's folder comes before the program's.
        translator.PathList() = {user.string() + "/", program.string() + "/"};
    }
    // Translates one window of section with data as the language "xx".
    Calls translate(const std::string& data, const std::string& section = "TfmMain")
    {
        // The file is replaced on each call while the code stays "xx", so SetLanguage has to read
        // the data again even when the language is already set.
        test::WriteAll(user / "xx.lng", data);
        translator.SetLanguage("xx");
        TestWindow window(section);
        translator.Translate(&window);
        // The window is a local object, so it is signed off before it goes out of scope.
        translator.RemoveForm(&window);
        return window.calls;
    }
};

// Sets an environment variable for the lifetime of the object. The environment belongs to the
// whole process, so a value left behind would reach tests that run later.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid after the variable is changed.
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        // An unset variable and an empty one are different states, so a variable that did not
        // exist before is removed and not set to "".
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

// Starts from the US facts, so that language and country are the only things that vary between
// cases.
LocaleFacts locale(const char* language, const char* country)
{
    LocaleFacts facts = LocaleFacts::englishUS();
    facts.languageCode = language;
    facts.countryCode = country;
    return facts;
}

} // namespace

TEST(LanguageFile, LinesReachTheWindowAsKeyAndValue)
{
    // Keys keep their lowest 16 bits: 75539 is 65536 + 10003 and arrives as 10003, $2713 is 10003
    // in hexadecimal, and -1 becomes 65535. A key that is no number counts as 0. A line is split
    // at its first "=", so "1=&Save %s = %d" keeps the second one in the text.
    struct Case {
        const char* data;
        Calls expected;
    };
    // clang-format off
    const Case cases[] = {
        {"[TfmMain]\n10008=Save\n",                 {{10008, "Save"}}},
        {"[TfmMain]\n  10008 =   Save  \t\n",        {{10008, "Save"}}},   // blanks and controls trimmed
        {"[TfmMain]\n$2713=a\n0x2713=b\n",          {{10003, "a"}, {10003, "b"}}}, // hexadecimal keys
        {"[TfmMain]\n75539=x\n-1=y\n",              {{10003, "x"}, {65535, "y"}}},  // the lowest 16 bits
        {"[TfmMain]\nabc=x\nno equals\n=v\n",       {{0, "x"}, {0, ""}, {0, "v"}}},
        {"[TfmMain]\n1=&Save %s = %d\n",            {{1, "&Save %s = %d"}}},      // values unchanged
        {"[TfmMain]\n1=a\n1=b\n",                   {{1, "a"}, {1, "b"}}},        // twice, the later last
        {"[TfmMain]\r\n1=a\r\n\r\n2=b\r3=c",        {{1, "a"}, {2, "b"}, {3, "c"}}}, // any line end, empty lines dropped
        {"\xEF\xBB\xBF[TfmMain]\n1=bom\n",          {{1, "bom"}}},
        {"[tfmmain]\n1=lower\n[TfmMain]\n2=again\n", {{1, "lower"}}},           // first section of a name wins
        {"[TfmMain]\n[Other]\n1=o\n[TFMMAIN]\n2=m\n", {{2, "m"}}},              // a header without lines makes no section
        {"[TfmMain]\n10008=Convert [now]\n3=x\n",   {}},                        // a "[" starts a header, "now"
        {"1=before\n[Other]\n2=o\n",                {{1, "before"}}},           // "---default---" stands in
        {"1=before\n[TfmMain]\n2=m\n",              {{2, "m"}}},
        {"[---DEFAULT---]\n1=named\n",            {{1, "named"}}},
        {"[Other]\n1=o\n",                          {}},
        {"",                                        {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A fresh translator and folder for each case, so nothing read for one row can answer for
        // the next.
        TranslatorOnFolders f;
        EXPECT_EQ(f.translate(c.data), c.expected) << c.data;
    }
    TranslatorOnFolders f;
    // The same data seen from the other side: the "[" inside the text opens section "now", the
    // line with key 10008 yields no text, and 3=x belongs to "now".
    EXPECT_EQ(f.translate("[TfmMain]\n10008=Convert [now]\n3=x\n", "now"), (Calls{{3, "x"}}));
    // The name ends at the first "]", so "[a]b]c" is section "a" and the rest of the line is
    // dropped. Without a "]", as in "[d", the name runs to the end of the line.
    EXPECT_EQ(f.translate("[a]b]c\n1=x\n[d\n2=y\n", "a"), (Calls{{1, "x"}}));
    EXPECT_EQ(f.translate("[a]b]c\n1=x\n[d\n2=y\n", "d"), (Calls{{2, "y"}}));
}

TEST(TTesselTranslator, TranslatesRegisteredWindowsAgainWhenTheLanguageChanges)
{
    // Declared before the windows, so the translator still exists when they are destroyed at the
    // end of the test.
    TranslatorOnFolders f;
    auto& t = f.translator;
    test::WriteAll(f.user / "aa.lng", "[TfmMain]\n1=main aa\n[TfmImportLoading]\n14001=loading aa\n");
    test::WriteAll(f.user / "bb.lng", "[TfmMain]\n1=main bb\n");

    // A null window is accepted and counts as success.
    EXPECT_TRUE(t.Translate(nullptr));
    TestWindow main("TfmMain");
    TestWindow loading("TfmImportLoading");
    EXPECT_EQ(t.Language(), "default");
    t.Translate(&main); // no data: nothing changes, PostTranslate still runs
    EXPECT_TRUE(main.calls.empty());
    EXPECT_EQ(main.postTranslates, 1);
    t.Translate(&loading);
    t.Translate(&main); // registered once only

    t.SetLanguage("aa");
    EXPECT_EQ(main.texts[1], "main aa");
    EXPECT_EQ(loading.texts[14001], "loading aa");
    // Two calls to Translate and one language change make three. Had the second call registered
    // the window again, the change would have reached it twice and the count would be four.
    EXPECT_EQ(main.postTranslates, 3);

    // No lines for a window in the new language: it keeps what it shows.
    t.SetLanguage("bb");
    EXPECT_EQ(main.texts[1], "main bb");
    EXPECT_EQ(loading.texts[14001], "loading aa");
    // One call to Translate and two language changes: PostTranslate also runs when the new
    // language has no lines for the window.
    EXPECT_EQ(loading.postTranslates, 3);

    t.RemoveForm(&loading);
    t.SetLanguage("aa");
    // Still three, since the removed window no longer takes part, while the main window goes from
    // four to five.
    EXPECT_EQ(loading.postTranslates, 3);
    EXPECT_EQ(main.postTranslates, 5);

    {
        // A window that is destroyed without RemoveForm is never called again.
        TestWindow shortLived("TfmSelfUpdate");
        t.Translate(&shortLived);
        EXPECT_TRUE(t.IsRegistered(&shortLived));
    }
    // The window above is gone by now. Its destruction must have ended the registration, or this
    // change would call through a dangling pointer.
    t.SetLanguage("bb");

    // A window may close another while it is being translated.
    auto closing = std::make_unique<TestWindow>("TfmImportLoading");
    t.Translate(closing.get());
    // The hook destroys a registered window while SetLanguage is still working through the
    // registrations, so the translator may not use a pointer it noted earlier without checking it
    // again. Later calls of the hook do nothing, as resetting an empty pointer has no effect.
    main.onTranslate = [&] { closing.reset(); };
    t.SetLanguage("aa");
    EXPECT_FALSE(closing);
    EXPECT_EQ(main.texts[1], "main aa");
}

TEST(TTesselTranslator, DataComeFromTheUserFolderThenTheProgramFolderThenTheBuiltInData)
{
    TranslatorOnFolders f;
    auto& t = f.translator;
    test::WriteAll(f.user / "de.lng", "[TfmMain]\n10003=user\n");
    test::WriteAll(f.program / "de.lng", "[TfmMain]\n10003=program\n");
    TestWindow window("TfmMain");
    // Registered once at the start, so each SetLanguage below refreshes the recorded texts without
    // another call to Translate.
    t.Translate(&window);

    t.SetLanguage("de");
    EXPECT_EQ(window.texts[10003], "user");
    EXPECT_EQ(t.GetTranslationType(), tlftFile);
    // An empty code stands for the current language, as does calling GetTranslationType without
    // one.
    EXPECT_EQ(t.GetFileName(""), f.user.string() + "/de.lng");

    fs::remove(f.user / "de.lng");
    // Setting "de" again repeats the search. The user's file is gone, so the program folder
    // answers now, and after the next removal the built-in data.
    t.SetLanguage("de");
    EXPECT_EQ(window.texts[10003], "program");
    EXPECT_EQ(t.GetFileName("de"), f.program.string() + "/de.lng");

    fs::remove(f.program / "de.lng");
    t.SetLanguage("de");
    EXPECT_EQ(window.texts[10003], "Durchsuchen");
    EXPECT_EQ(t.GetTranslationType("de"), tlftResource);
    EXPECT_EQ(t.GetFileName("de"), f.program.string() + "/de.lng"); // the last folder's candidate

    EXPECT_EQ(t.GetTranslationType("xx"), tlftNotAvailable);
    EXPECT_EQ(t.GetTranslationType("default"), tlftNotAvailable);
    EXPECT_FALSE(t.IsTranslationAvailable("default"));
    EXPECT_TRUE(t.IsTranslationAvailable("en-ca"));
    // A folder given explicitly replaces the search list.
    EXPECT_EQ(t.GetFileName("de", "/some/where"), "/some/where/de.lng");
    EXPECT_EQ(t.GetPathToWrite(), f.user.string() + "/");

    // A language without data leaves the caller's lines as they were; one that is found replaces
    // them, as the next call shows.
    std::vector<std::string> lines{"untouched"};
    t.GetLanguageFile("xx", lines);
    EXPECT_EQ(lines, std::vector<std::string>{"untouched"});
    t.GetLanguageFile("en-ca", lines);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[credits]"); // the byte-order mark is not part of the text
    EXPECT_EQ(lines[1], "1=Translator name");
    // The raw lines keep the empty one that the section parser drops. The line ends are removed,
    // and the last "\r\n" does not add an empty line at the end.
    test::WriteAll(f.program / "zz.lng", "\xEF\xBB\xBF[A]\r\n\r\n1=x\r\n");
    t.GetLanguageFile("zz", lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"[A]", "", "1=x"}));

    // Without folders there is no file name and no place to write, but the built-in languages
    // remain available.
    TTesselTranslator empty("Ledgerlift");
    EXPECT_EQ(empty.GetFileName("de"), "");
    EXPECT_EQ(empty.GetPathToWrite(), "");
    EXPECT_EQ(empty.GetTranslationType("de"), tlftResource);
}

TEST(TTesselTranslator, ResourceNames)
{
    // The code is put in upper case and its "-" becomes "_"; the file name of the resource adds
    // "LNG_" in front, so "en-ca" leads to "LNG_EN_CA".
    EXPECT_EQ(TTesselTranslator::GetResourceLanguageName("en-ca"), "EN_CA");
    EXPECT_EQ(TTesselTranslator::GetResourceLanguageName("de"), "DE");
    TTesselTranslator t("Ledgerlift");
    t.SetLanguage("pt");
    EXPECT_EQ(t.GetResourceLanguageFileName(), "LNG_PT");
    EXPECT_EQ(t.GetResourceLanguageFileName("en-ca"), "LNG_EN_CA");
    for (const char* code : {"de", "en", "en-ca", "es", "fr", "it", "pl", "pt", "ru", "uk"})
        EXPECT_TRUE(t.IsResourceLanguageFileAvailable(code)) << code;
    // The code has to match as a whole: "en-us" does not fall back to the built-in "en" here.
    EXPECT_FALSE(t.IsResourceLanguageFileAvailable("en-us"));
}

TEST(TTesselTranslator, DefaultLanguageFollowsTheUsersLocale)
{
    // Language with country is tried first, then the language alone, then "default" is the answer.
    // "fr" with "CA" ends at "fr" because there are no "fr-ca" data, while "en" with "CA" finds
    // "en-ca". Letter case does not matter.
    struct Case {
        const char* language;
        const char* country;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {"en", "US", "en"},      {"en", "CA", "en-ca"},   {"fr", "CA", "fr"},
        {"de", "AT", "de"},      {"uk", "UA", "uk"},      {"xx", "YY", "default"},
        {"",   "",   "default"}, {"EN", "ca", "en-ca"},
    };
    // clang-format on
    TranslatorOnFolders f;
    for (const auto& c : cases) {
        // Pinned inside the loop, so each row's locale is released before the next one is set.
        ScopedLocale pin(locale(c.language, c.country));
        EXPECT_EQ(f.translator.GetDefaultAvailableLanguage(), c.expected) << c.language << "_" << c.country;
    }
    // A user's own file for the language with country wins.
    test::WriteAll(f.user / "de-at.lng", "[TfmMain]\n1=x\n");
    ScopedLocale pin(locale("de", "AT"));
    EXPECT_EQ(f.translator.GetDefaultAvailableLanguage(), "de-at");
    EXPECT_EQ(f.translator.GetDefaultLanguage(), "de-at");
    EXPECT_EQ(f.translator.GetDefaultCountry(), "at");
    EXPECT_EQ(f.translator.GetInstallerLocale(), "de_AT");
    // The encoding and the modifier after it are cut off before the code is built, and the flag
    // decides whether the country stays: "pt-br" with it, "pt" without.
    EXPECT_EQ(TTesselTranslator::GetLanguageForLocale("pt_BR.UTF-8@x", true), "pt-br");
    EXPECT_EQ(TTesselTranslator::GetLanguageForLocale("pt_BR", false), "pt");
}

TEST(TTesselTranslator, LocaleCaptions)
{
    TTesselTranslator t("Ledgerlift");
    TMyLocaleInfo info = t.GetMyLocaleInfo("en_CA", true);
    EXPECT_EQ(info.Caption, "en - en ( ca )"); // no native names known: the codes
    EXPECT_EQ(info.CountryLanguage, "en-ca");

    // The first function names languages and the second countries. An empty answer makes the
    // caption use the code, which is why "de_DE" gives "de - Deutsch ( de )" below.
    SetNativeNameProviders([](const std::string& l) { return l.rfind("de", 0) == 0 ? "Deutsch" : "English"; },
        [](const std::string& l) { return l == "en_CA" ? "Canada" : ""; });
    info = t.GetMyLocaleInfo("en_CA", true);
    EXPECT_EQ(info.Language, "en");
    EXPECT_EQ(info.Country, "ca");
    EXPECT_EQ(info.CountryLanguage, "en-ca");
    EXPECT_EQ(info.Caption, "en - English ( Canada )");
    info = t.GetMyLocaleInfo("de_DE", false);
    EXPECT_EQ(info.CountryLanguage, "de");
    EXPECT_EQ(info.Caption, "de - Deutsch");
    EXPECT_EQ(t.GetMyLocaleInfo("de_DE", true).Caption, "de - Deutsch ( de )");
    // The providers are shared by the whole process, so they are cleared for the tests that
    // follow.
    SetNativeNameProviders(nullptr, nullptr);
}

TEST(ProcessWideTranslator, StartsInTheUsersLanguageWithTheProgramFolder)
{
    test::TempDir home;
    // Home folder, locale and application name are in place before Translator() is first called in
    // this test, because the checks expect the process-wide object to start out from them.
    ScopedEnv homeEnv("HOME", home.path().string());
    ScopedEnv config("XDG_CONFIG_HOME", (home / ".config").string());
    ScopedLocale pin(locale("fr", "CA"));
    SetTranslatorAppName("Ledgerlift");

    TTesselTranslator& t = Translator();
    EXPECT_EQ(&t, &Translator());
    EXPECT_EQ(t.Language(), "fr");
    ASSERT_EQ(t.PathList().size(), 1u);
    EXPECT_EQ(t.PathList()[0], ProgramFolder());
    // ProgramFolder() ends in "/", so a name can be appended directly. The check depends on the
    // test program being called "translator_tests".
    EXPECT_TRUE(fs::exists(ProgramFolder() + "translator_tests"));

    // Creates the folder when it is missing and returns its path with a "/" at the end.
    const std::string perUser = AppSubfolder("Ledgerlift", (home / "Mirelda").string());
    EXPECT_EQ(perUser, (home / "Mirelda").string() + "/Ledgerlift/");
    EXPECT_TRUE(fs::is_directory(perUser));
    AddTranslatorPath(perUser);
    AddTranslatorPath(perUser.substr(0, perUser.size() - 1)); // the same folder without its "/"
    // The added folder goes in front of the program folder, so its files win. Adding it again
    // without the "/" makes no second entry.
    EXPECT_EQ(t.PathList(), (std::vector<std::string>{perUser, ProgramFolder()}));

    // An empty base folder stands for the documents folder.
    EXPECT_EQ(AppSubfolder("Ledgerlift", ""), home.path().string() + "/Documents/Ledgerlift/");
    fs::create_directories(home / ".config");
    // Up to here there was no such file and the documents folder was "Documents" below the home
    // folder. The new entry must take effect in the same process, with $HOME replaced by its
    // value.
    test::WriteAll(home / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    EXPECT_EQ(DocumentsFolder(), home.path().string() + "/Docs/");
}

TEST(LanguageFile, FilesOfAnyContentReadWithoutHarm)
{
    std::string binary(1 << 16, '\0');
    // A fixed start value gives the same bytes on each run, so a failure can be repeated. The
    // bytes are taken from bit 16 upwards, as the low bits of such a generator repeat after a
    // short period.
    unsigned state = 777;
    for (auto& c : binary) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    const std::string longValue(4 << 20, 'v');
    TranslatorOnFolders f;
    // Values are used unchanged, however long.
    EXPECT_EQ(f.translate("[TfmMain]\n1=" + longValue + "\n"), (Calls{{1, longValue}}));
    EXPECT_EQ(f.translate("[" + longValue + "\n1=x\n", longValue), (Calls{{1, "x"}}));
    // The length 5 is given because the text contains a zero byte, at which the string would
    // otherwise end. The other entries are pseudo-random bytes, a byte-order mark that lacks its
    // third byte, and a file of nothing but line ends.
    for (const std::string& content :
        {binary, std::string("\xFF\xFE[\0T", 5), std::string("\xEF\xBB"), std::string(1 << 20, '\n')}) {
        TestWindow window("TfmMain");
        test::WriteAll(f.user / "xx.lng", content);
        f.translator.SetLanguage("xx");
        f.translator.Translate(&window);
        // One call to Translate means one PostTranslate, whatever the file contained. What the
        // window received is not checked, since such content promises no particular texts.
        EXPECT_EQ(window.postTranslates, 1);
    }
}
