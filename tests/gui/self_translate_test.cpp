// The translation editor: a new translation based on English, editing an
// existing one, automatic loading only until the first edit, saving (and the
// save dialog after a failure), the file read back by the translator, and the
// submission to a real HTTP server on 127.0.0.1.
#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <cctype>
#include <filesystem>
#include <map>

#include "gui/form_self_translate.h"
#include "gui_fixture.h"
#include "online_test_support.h"
#include "ui_form_main.h"
#include "ui_form_self_translate.h"

using namespace ledgerlift;
namespace fs = std::filesystem;

namespace {

// Lines as the translator returns them for a code, section headers included, so they can be
// compared one by one with the editor's rows.
std::vector<std::string> languageLines(const std::string& code)
{
    std::vector<std::string> lines;
    Translator().GetLanguageFile(code, lines);
    return lines;
}

std::string hex(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    // The bytes are taken as unsigned char, because a negative char would give a negative index
    // into kDigits. The byte 0xEF is 239: 239 >> 4 is 14, 'e', and 239 & 15 is 15, 'f'.
    for (const unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// Records the texts of one section, as a window would receive them.
struct SectionTexts : ITranslatable {
    explicit SectionTexts(std::string section) : name(std::move(section)) { }
    // A key that comes twice keeps its last text. Reading texts[key] for a key that did not come
    // gives an empty string, so a comparison with a real text fails.
    void Translate(std::uint16_t iKey, const std::string& value) override { texts[iKey] = value; }
    std::string GetTranslateSectionName() const override { return name; }
    void PostTranslate() override { }
    std::string name;
    std::map<std::uint16_t, std::string> texts;
};

// The translator is shared by the whole process, so each test borrows it: SetUp notes its language
// and folders, points it at an empty folder below the test's temporary one and starts from
// English, and TearDown puts both back.
class SelfTranslateTest : public test::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        language = Translator().Language();
        paths = Translator().PathList();
        // The trailing slash is needed, since the tests build file names by plain concatenation,
        // as in userFolder + "de-at.lng".
        userFolder = (m_dir->path() / "languages").string() + "/";
        fs::create_directories(userFolder);
        // PathList hands out the translator's own list, so this assignment replaces its folders.
        // The copy in paths has to be taken before it.
        Translator().PathList() = {userFolder};
        Translator().SetLanguage("en");
    }
    void TearDown() override
    {
        // The hook is static and outlives the window it was set for; without this reset it would
        // also run for windows of later tests.
        TfmSelfTranslate::SetShownHook(nullptr);
        Translator().PathList() = paths;
        Translator().SetLanguage(language);
        GuiTest::TearDown();
    }

    // The tests that save through this editor answer no to the question about sending, so the
    // address on port 9 only fills the argument.
    std::unique_ptr<TfmSelfTranslate> editor()
    {
        return std::make_unique<TfmSelfTranslate>("Ledgerlift", "1.0.0.1", "http://127.0.0.1:9/ledgerlift/");
    }
    // "Create New Translation" of target based on base.
    static void createFrom(TfmSelfTranslate& w, const std::string& target, const std::string& base)
    {
        // The mode comes first, then the base, then the target. An ASSERT that fails here leaves
        // only this function, so the calling test still runs on with whatever is loaded.
        w.Form().rbCreateNewTranslation->setChecked(true);
        ASSERT_TRUE(TfmSelfTranslate::SelectLanguage(w.Form().cbExistingLanguageLocale, base));
        ASSERT_TRUE(TfmSelfTranslate::SelectLanguage(w.Form().cbLanguageLocale, target));
    }
    // Index of the first row with this name, or -1. Headers are skipped, so a section whose title
    // equals a key is not taken for it.
    static int rowOf(TfmSelfTranslate& w, const std::string& name)
    {
        const auto& rows = w.Grid().Rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!rows[i].header && rows[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
    static void edit(TfmSelfTranslate& w, const std::string& name, const std::string& text)
    {
        const int row = rowOf(w, name);
        ASSERT_GE(row, 0) << name;
        // Column 1 holds the translation and column 0 is not editable. Going through setData with
        // the edit role is the way a cell editor writes, so the edit mark is set as it would be
        // for a person.
        ASSERT_TRUE(w.Grid().setData(w.Grid().index(row, 1), QString::fromStdString(text), Qt::EditRole));
    }
    static std::string value(TfmSelfTranslate& w, const std::string& name)
    {
        const int row = rowOf(w, name);
        // A missing row gives "(none)" instead of an index of -1, which as a size_t would be far
        // beyond the end of the rows.
        return row < 0 ? "(none)" : w.Grid().Rows()[static_cast<std::size_t>(row)].value;
    }

    std::string language;
    std::vector<std::string> paths;
    std::string userFolder;
};

} // namespace

TEST_F(SelfTranslateTest, NewTranslationBasedOnEnglishSavesTheSameShape)
{
    auto w = editor();
    createFrom(*w, "de-at", "en");
    EXPECT_TRUE(w->Form().laBasedOn->isVisibleTo(w.get()));
    EXPECT_EQ(w->SelectedTargetLanguage(), "de-at");
    EXPECT_EQ(w->SelectedBaseLanguage(), "en");

    const std::vector<std::string> english = languageLines("en");
    const auto& rows = w->Grid().Rows();
    ASSERT_EQ(rows.size(), english.size());
    int headers = 0;
    // Each row must give back its English line, headers too, in the same order. Only the
    // translation cell of a row that is not a header may be edited, and it starts out equal to the
    // original.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].Line(), english[i]);
        const QModelIndex translation = w->Grid().index(static_cast<int>(i), 1);
        if (rows[i].header) {
            ++headers;
            EXPECT_FALSE(w->Grid().flags(translation) & Qt::ItemIsEditable) << english[i];
        } else {
            EXPECT_EQ(rows[i].original, rows[i].value);
            EXPECT_TRUE(w->Grid().flags(translation) & Qt::ItemIsEditable);
            EXPECT_FALSE(w->Grid().flags(w->Grid().index(static_cast<int>(i), 0)) & Qt::ItemIsEditable);
        }
    }
    // The loop would also pass if no row were a header, so a minimum is asked for here.
    EXPECT_GE(headers, 4);
    EXPECT_FALSE(w->Dirty());

    // The answer is queued before the click, because the save and its question run inside click().
    // Here it declines the sending.
    Dialogs().nextAnswers = {false};
    w->Form().btSave->click();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    ASSERT_EQ(Dialogs().messages.size(), 1u);
    EXPECT_EQ(Dialogs().messages[0].text,
        "Would you like to send the language file to us to be included on the official release?");
    // The file starts with the UTF-8 byte order mark EF BB BF, and each line ends in CR LF, the
    // last one included.
    std::string expected = "\xEF\xBB\xBF";
    for (const std::string& line : english)
        expected += line + "\r\n";
    EXPECT_EQ(test::ReadAll(userFolder + "de-at.lng"), expected);
}

TEST_F(SelfTranslateTest, SavedTranslationReadsBackThroughTheTranslator)
{
    auto w = editor();
    createFrom(*w, "de-at", "en");
    edit(*w, "31004", "Jetzt aktualisieren ✓");
    edit(*w, "31002", "  Neue Version %s ist da!");
    EXPECT_TRUE(w->Dirty());
    Dialogs().nextAnswers = {false};
    w->Form().btSave->click();
    ASSERT_EQ(w->SavedFileName(), userFolder + "de-at.lng");

    EXPECT_EQ(Translator().GetTranslationType("de-at"), tlftFile);
    Translator().SetLanguage("de-at");
    SectionTexts update("TfmSelfUpdate");
    Translator().Translate(&update);
    // The section is a local object, so it is taken off the translator before it goes out of
    // scope.
    Translator().RemoveForm(&update);
    EXPECT_EQ(update.texts[31004], "Jetzt aktualisieren ✓");
    EXPECT_EQ(update.texts[31002], "Neue Version %s ist da!"); // the translator trims values
    // This key was not edited, so the saved file carries the English text it was based on.
    EXPECT_EQ(update.texts[31005], "Later");
    // Every line came back as it was saved.
    std::vector<std::string> saved;
    for (const auto& row : w->Grid().Rows())
        saved.push_back(row.Line());
    EXPECT_EQ(languageLines("de-at"), saved);
}

TEST_F(SelfTranslateTest, EditingAnExistingTranslationShowsItsOwnTexts)
{
    auto w = editor();
    w->Form().rbEditExistingTranslation->setChecked(true);
    EXPECT_FALSE(w->Form().laBasedOn->isVisibleTo(w.get()));
    EXPECT_FALSE(w->Form().cbLanguageLocale->isVisibleTo(w.get()));
    ASSERT_TRUE(TfmSelfTranslate::SelectLanguage(w->Form().cbExistingLanguageLocale, "de"));
    // In this mode the one visible list names both the text shown and the file to be edited, so
    // the target follows the existing language.
    EXPECT_EQ(w->SelectedTargetLanguage(), "de");
    EXPECT_EQ(value(*w, "31004"), "Jetzt aktualisieren");
    EXPECT_EQ(w->Grid().data(w->Grid().index(rowOf(*w, "32010"), 1), Qt::DisplayRole).toString(), "Speichern");
    EXPECT_EQ(w->Grid().Rows().size(), languageLines("de").size());
}

TEST_F(SelfTranslateTest, ListsReloadOnlyUntilTheFirstEditThenOnlyLoadDoes)
{
    auto w = editor();
    createFrom(*w, "de-at", "en");
    ASSERT_EQ(value(*w, "31004"), "Update Now");
    // Before any edit, choosing a base reloads at once.
    ASSERT_TRUE(TfmSelfTranslate::SelectLanguage(w->Form().cbExistingLanguageLocale, "fr"));
    EXPECT_NE(value(*w, "31004"), "Update Now");
    ASSERT_TRUE(TfmSelfTranslate::SelectLanguage(w->Form().cbExistingLanguageLocale, "en"));
    ASSERT_EQ(value(*w, "31004"), "Update Now");

    edit(*w, "31004", "Jetzt!");
    // After the edit neither list may replace the rows: 31004 keeps the edit, and 31005 is still
    // the English "Later" although German is now the base.
    ASSERT_TRUE(TfmSelfTranslate::SelectLanguage(w->Form().cbExistingLanguageLocale, "de"));
    ASSERT_TRUE(TfmSelfTranslate::SelectLanguage(w->Form().cbLanguageLocale, "de-ch"));
    EXPECT_EQ(value(*w, "31004"), "Jetzt!");
    EXPECT_EQ(value(*w, "31005"), "Later");

    // The button loads the chosen base whatever was edited: "Jetzt!" gives way to the German text,
    // and 31005 turns German too.
    w->Form().btLoad->click();
    EXPECT_EQ(value(*w, "31004"), "Jetzt aktualisieren");
    EXPECT_EQ(value(*w, "31005"), "Später");
    EXPECT_TRUE(w->Dirty()) << "loading does not undo the edit mark";
}

TEST_F(SelfTranslateTest, FailedSaveShowsTheMessageThenTheSaveDialog)
{
    // This folder is not created, so writing the file into it fails.
    Translator().PathList() = {(m_dir->path() / "missing").string() + "/"};
    auto w = editor();
    createFrom(*w, "de-at", "en");
    Dialogs().nextSaveFileNames = {""}; // cancelled
    w->Form().btSave->click();
    ASSERT_EQ(Dialogs().messages.size(), 1u);
    EXPECT_EQ(Dialogs().messages[0].text, "Could not save the language file. Please select another location");
    EXPECT_EQ(Dialogs().lastProposedSaveName, "de-at.lng");
    EXPECT_NE(w->result(), QDialog::Accepted);

    // A second failure brings the dialog back; a good name saves.
    Dialogs().messages.clear();
    const std::string chosen = (m_dir->path() / "mine.lng").string();
    // The names are used up in order: the first lies in the missing folder and fails, the second
    // can be written.
    Dialogs().nextSaveFileNames = {(m_dir->path() / "missing" / "again.lng").string(), chosen};
    Dialogs().nextAnswers = {false};
    w->Form().btSave->click();
    // Two failures, one for the translator's folder and one for again.lng, and then the question
    // about sending once mine.lng is written.
    ASSERT_EQ(Dialogs().messages.size(), 3u);
    EXPECT_EQ(Dialogs().messages[1].text, Dialogs().messages[0].text);
    EXPECT_EQ(w->SavedFileName(), chosen);
    EXPECT_EQ(test::ReadAll(chosen).substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(w->result(), QDialog::Accepted);
}

TEST_F(SelfTranslateTest, SubmissionArrivesWithEveryPartIntact)
{
    test::TempDir site;
    test::TestServer server(site.path());
    const std::string content = "\xEF\xBB\xBF[TfmSelfUpdate]\r\n31004=Jetzt aktualisieren ✓ – «ß»\r\n";
    // The name and the text both hold characters outside ASCII, so a wrong conversion of either
    // shows up in the server's answer.
    const std::string file = WriteFile("übersetzung ✓.lng", content);

    EXPECT_TRUE(
        TfmSelfTranslate::SendLanguageFile("de-at", file, "Ledgerlift", "1.0.0.1-beta", server.url("/ledgerlift/")));
    ASSERT_EQ(Dialogs().messages.size(), 1u);
    const std::string& shown = Dialogs().messages[0].text;
    // rfind with position 0 looks only at the start of the text, so this checks a prefix.
    ASSERT_EQ(shown.rfind("Received response:\r\ncontent-type\tmultipart/form-data\ncontent-length\t", 0), 0u) << shown;
    // "content-length" has 14 characters and the tab makes 15, so length is the index of the first
    // character of the value.
    const std::size_t length = shown.find("content-length\t") + 15;
    EXPECT_TRUE(length < shown.size() && std::isdigit(static_cast<unsigned char>(shown[length])));
    EXPECT_NE(shown.find("transfer-encoding\t\n"), std::string::npos) << "the length is stated, not chunked";
    // The header "multipart/form-data" does not match, as its "part" is followed by a slash and
    // not by a tab.
    const std::string parts = shown.substr(shown.find("part\t"));
    // The server gives the contents in hex, so the byte order mark, the line ends and the UTF-8
    // text are compared byte by byte. The plain fields have no file name or type, hence the three
    // tabs in a row.
    EXPECT_EQ(parts,
        "part\ttype\t\t\t" + hex("Ledgerlift") + "\n" + "part\tversion\t\t\t" + hex("1.0.0.1-beta") + "\n" +
            "part\tlanguage\t\t\t" + hex("de-at") + "\n" + "part\tfile\tübersetzung ✓.lng\ttext/plain\t" +
            hex(content) + "\n");
    EXPECT_NE(server.log().find("POST /ledgerlift/lib/translate.php"), std::string::npos);

    // An error status or no server: the failure message, and false.
    for (const std::string& home : {server.url("/status/500/"), test::ClosedPortUrl("/ledgerlift/")}) {
        // Cleared in each pass, so that the single message counted below belongs to this request.
        Dialogs().messages.clear();
        EXPECT_FALSE(TfmSelfTranslate::SendLanguageFile("de-at", file, "Ledgerlift", "1.0.0.1", home));
        ASSERT_EQ(Dialogs().messages.size(), 1u);
        EXPECT_EQ(Dialogs().messages[0].text,
            "Sending the language file failed. Please send it to us by e-mail at support@mirelda.com.");
    }
}

TEST_F(SelfTranslateTest, MainWindowSwitchesToTheSavedTranslationAndSubmitsIt)
{
    test::TempDir site;
    test::TestServer server(site.path());
    // Written before the window opens, so that it starts with the test server as its web site and
    // the submission goes there.
    test::WriteAll(m_settings + "/Mirelda/Ledgerlift.ini",
        "[main]\r\nInstallNotifyURL=http://127.0.0.1:9/installed\r\nWebSiteURL=" + server.url("") + "\r\n");
    auto window = OpenWindow();
    Ui::TfmMain& form = window->Form();
    ASSERT_EQ(Translator().Language(), "en");
    // The menu is not opened on screen; emitting its signal by hand brings the state of its
    // commands up to date.
    form.mnLanguage->aboutToShow();
    EXPECT_FALSE(form.mnSubmitTranslation->isEnabled()) << "built-in languages are not sent";

    // The hook plays the person while trigger() below is still running: it fills in the editor and
    // saves, so the new language can be checked as soon as trigger() returns.
    TfmSelfTranslate::SetShownHook([](TfmSelfTranslate& w) {
        createFrom(w, "de-at", "en");
        edit(w, "10039", "Über Ledgerlift");
        Dialogs().nextAnswers = {false}; // no sending now
        w.Form().btSave->click();
    });
    form.mnAddEditTranslation->trigger();
    EXPECT_EQ(Translator().Language(), "de-at");
    // text() returns a copy, so taking out the mnemonic's ampersand does not change the menu. Only
    // the start is compared, as more may follow the translated words.
    EXPECT_TRUE(form.mnAbout->text().remove(u'&').startsWith(QStringLiteral("Über Ledgerlift")))
        << form.mnAbout->text().toStdString();
    const std::string file = Translator().GetFileName("de-at");
    EXPECT_EQ(Translator().GetTranslationType("de-at"), tlftFile);

    form.mnLanguage->aboutToShow();
    ASSERT_TRUE(form.mnSubmitTranslation->isEnabled());
    // The question asked during the save is still in the list and would spoil the count.
    Dialogs().messages.clear();
    form.mnSubmitTranslation->trigger();
    ASSERT_EQ(Dialogs().messages.size(), 1u);
    EXPECT_EQ(Dialogs().messages[0].text.rfind("Received response:\r\n", 0), 0u);
    // The part must equal the file on disk byte for byte, under its bare name without the folder.
    EXPECT_NE(Dialogs().messages[0].text.find("part\tfile\tde-at.lng\ttext/plain\t" + hex(test::ReadAll(file))),
        std::string::npos);
    EXPECT_NE(server.log().find("POST /ledgerlift/lib/translate.php"), std::string::npos);
}
