// The translator: gives every window its texts in the language the user chose.
//
// Language data are lines of text in sections, one section per window, named
// after the window's class; each line is "key=value" with a numeric key. They
// come from a language file "<code>.lng" in one of the translator's folders
// (the per-user folder first, then the program's folder) or from the data
// built into the program ("LNG_<CODE>").
//
// The window protocol is ITranslatable: the translator asks a window for its
// section name, hands it every (key, text) pair of that section in file order,
// then calls PostTranslate once. What a key means is the window's business: it
// sets a caption, replaces a list entry, or keeps a message text for later. A
// translated window stays registered and is translated again whenever the
// language changes, until it calls RemoveForm (its destruction does so too).
//
// Locales are named as the desktop names them ("de_DE", "en_CA"); an empty
// locale name stands for the user's locale in the locale facts in force.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folders.h"

namespace ledgerlift {

class ITranslatable {
public:
    // Unregisters the window from every translator that still holds it, so a
    // window that forgot RemoveForm is never called after its destruction.
    virtual ~ITranslatable();
    // One text for the window; a key the window does not know is ignored.
    virtual void Translate(std::uint16_t iKey, const std::string& value) = 0;
    // The window's section in the language data: its class name ("TfmMain").
    virtual std::string GetTranslateSectionName() const = 0;
    // Called once after all texts of one translation pass, also when there were none.
    virtual void PostTranslate() = 0;
};

enum TTranlationLanguageFileType { tlftFile, tlftResource, tlftNotAvailable };

struct TMyLocaleInfo {
    std::uint32_t LocaleID = 0; // unused: locales are named, not numbered, here
    std::string Language; // lower-case ISO 639
    std::string Country; // lower-case ISO 3166
    std::string CountryLanguage; // the code used for data: "en-ca" or "en"
    std::string Caption; // "en - English ( Canada )" or "de - Deutsch"
};

// One section of language data: its name as first written and its lines.
struct LanguageSection {
    std::string name;
    std::vector<std::string> lines;
};
using LanguageFileContent = std::vector<LanguageSection>;

// Parses language data (any bytes): sections in file order; lines before the
// first header form "---default---"; a name that occurs again (without regard
// to case) keeps only its first section's lines; a header without lines makes
// no section; empty lines are dropped.
LanguageFileContent ParseLanguageData(std::string_view bytes);
// Every line of the data as text, section headers and empty lines included.
std::vector<std::string> LanguageDataLines(std::string_view bytes);

struct TranslationLine {
    std::uint16_t key = 0; // the lowest 16 bits of the number before "="
    std::string value; // the text after "=", blanks and control characters trimmed
};
// Reads one line of a section: a key that is not a number, or a line without
// "=", gives key 0.
TranslationLine ParseTranslationLine(std::string_view line);

class TTesselTranslator {
public:
    explicit TTesselTranslator(std::string AppName);
    ~TTesselTranslator();
    TTesselTranslator(const TTesselTranslator&) = delete;
    TTesselTranslator& operator=(const TTesselTranslator&) = delete;

    const std::string& Language() const { return FLanguage; }
    // Sets the code, then translates every registered window again, in the
    // order they were registered.
    void SetLanguage(const std::string& Value);

    // Folders searched for language files, first folder first, each ending
    // with "/". Callers may change the list.
    std::vector<std::string>& PathList() { return FPathList; }
    const std::vector<std::string>& PathList() const { return FPathList; }

    // One translation pass over a window, which is then registered. Always true;
    // a null window does nothing.
    bool Translate(ITranslatable* O);
    void RemoveForm(ITranslatable* O);
    bool IsRegistered(const ITranslatable* O) const;

    // Reads and parses the current language's data into FLanguageFileContent.
    void LoadLanguageFile();
    // The lines of the section Name (without regard to case) of the current
    // language, after reading the data again; the "---default---" section when
    // there is none of that name; null when neither exists. Valid until the
    // next load.
    const std::vector<std::string>* GetTranslateStrings(const std::string& Name);
    // The raw lines of that language's file, or else of its built-in data;
    // list is left as it was when neither exists.
    void GetLanguageFile(const std::string& aLanguage, std::vector<std::string>& list) const;
    // With aPath: aPath + aLang + ".lng". Without: the first folder of PathList
    // holding that file, else the candidate of the last folder (empty when the
    // list is empty). An empty aLang means the current language.
    std::string GetFileName(const std::string& aLang, const std::string& aPath = "") const;
    // Where new language files are written: the first folder of PathList.
    std::string GetPathToWrite() const;
    TTranlationLanguageFileType GetTranslationType(const std::string& aLanguage = "") const;
    bool IsTranslationAvailable(const std::string& aLanguage) const;
    // "en-ca" -> "EN_CA".
    static std::string GetResourceLanguageName(const std::string& aLang);
    // "LNG_" + GetResourceLanguageName; an empty aLang means the current language.
    std::string GetResourceLanguageFileName(const std::string& aLang = "") const;
    bool IsResourceLanguageFileAvailable(const std::string& aLang) const;

    // No installer records a locale on this platform: the user's locale.
    std::string GetInstallerLocale() const;
    // "de_DE" -> "de", or "de-de" with AddCountry (the language alone when the
    // locale names no country); empty locale: the user's.
    static std::string GetLanguageForLocale(const std::string& Locale, bool AddCountry);
    // The code chosen when nothing is stored: the user's locale with its
    // country, else without, when data exist; else "default".
    std::string GetDefaultAvailableLanguage() const;
    // The user's locale with its country ("en-ca").
    std::string GetDefaultLanguage() const;
    // The user's country in lower case ("ca").
    std::string GetDefaultCountry() const;
    TMyLocaleInfo GetMyLocaleInfo(const std::string& LocaleID, bool CaptionCountry) const;

private:
    // The bytes of a language's data: its file if one exists, else its built-in data.
    std::optional<std::string> readLanguageData(const std::string& aLanguage) const;
    std::string currentLocale() const;

    std::string FLanguage = "default";
    std::string FCurrentLocale; // empty: the user's locale in the locale facts
    std::string FAppName;
    std::vector<ITranslatable*> FTranslatedForms;
    LanguageFileContent FLanguageFileContent;
    std::vector<std::string> FPathList;
};

// Remembers the application name for the translator that is yet to be created.
void SetTranslatorAppName(const std::string& name);
// The process-wide translator, created at the first call with the program's
// folder in PathList and the default available language.
TTesselTranslator& Translator();
// Puts a folder at the front of the translator's PathList unless the list
// already holds it (without regard to case).
TTesselTranslator& AddTranslatorPath(const std::string& folder);
// baseFolder + name + "/", created with its parents; an empty baseFolder
// stands for the user's documents folder.
std::string AppSubfolder(const std::string& name, const std::string& baseFolder);

// Native names of a locale's language and country ("Deutsch", "Canada"), which
// the desktop layer knows; without them a locale's caption shows its codes.
using NativeNameProvider = std::function<std::string(const std::string& locale)>;
void SetNativeNameProviders(NativeNameProvider language, NativeNameProvider country);

// The user's documents folder, ending with "/".
std::string DocumentsFolder();

} // namespace ledgerlift
