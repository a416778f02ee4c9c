/*
 * Finds, parses and applies translations to registered windows. A language code is resolved to a
 * .lng file in the path list or else to built-in data, which is split into sections; a window
 * receives the lines of its own section, or of the default section when it has none. SetLanguage
 * runs this for each registered window, and Translate registers a window on its first pass. The
 * data is read again for each lookup, so pointers into the parsed sections last only until the
 * next one. Translator() builds the shared instance on first use and picks its language from the
 * locale.
 */
#include "i18n/translator.h"
#include "platform/text_trim.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unordered_set>

#include "i18n/builtin_languages.h"
#include "platform/error.h"
#include "platform/locale_facts.h"
#include "platform/text_file.h"
#include "platform/unicode_case.h"
#include "settings/ini_document.h"
#include "settings/int_text.h"
#include "settings/settings_helper.h"

namespace ledgerlift {

namespace {

// Name given to lines above the first header, and the section used when a window has none of its
// own.
constexpr std::string_view kDefaultSection = "---default---";
// The code that stands for no translation; no file or built-in data is looked up for it.
constexpr std::string_view kNoTranslation = "default";

// Blanks and control characters (everything up to the space) at both ends.
std::string withSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool fileExists(const std::string& path)
{
    // A directory does not count, so a folder named like a language file is passed over.
    struct stat st { };
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Every translator alive, so that a window being destroyed can leave all of
// them. Never destroyed: windows may be destroyed late in the process's exit.
std::vector<TTesselTranslator*>& liveTranslators()
{
    static auto* live = new std::vector<TTesselTranslator*>(); // intentionally leaked, see above
    return *live;
}

struct NativeNames {
    NativeNameProvider language;
    NativeNameProvider country;
};

// Both providers are empty until SetNativeNameProviders is called; GetMyLocaleInfo tests for that.
NativeNames& nativeNames()
{
    static NativeNames names;
    return names;
}

std::string& translatorAppName()
{
    static std::string name;
    return name;
}

// Splits "de_DE", "de-DE" or "de_DE.UTF-8@euro" into lower-case language and country.
void splitLocale(const std::string& locale, std::string& language, std::string& country)
{
    std::string_view name = locale;
    // The encoding goes first, because it may hold a dash itself: "de.UTF-8" has to give "de" with
    // no country, not split at the dash in "UTF-8".
    if (const std::size_t cut = name.find_first_of(".@"); cut != std::string_view::npos)
        name = name.substr(0, cut);
    const std::size_t sep = name.find_first_of("_-");
    language = LowerCaseAscii(name.substr(0, sep));
    country = sep == std::string_view::npos ? std::string() : LowerCaseAscii(name.substr(sep + 1));
}

} // namespace

ITranslatable::~ITranslatable()
{
    // Leaves no translator with a pointer to a destroyed window. RemoveForm does nothing for a
    // window that is not registered.
    for (TTesselTranslator* translator : liveTranslators())
        translator->RemoveForm(this);
}

// Sections are made lazily, at the first non-empty line under a header. A header with no lines
// makes no section and does not claim its name, so a later section of that name is still used. Of
// repeated names, compared without regard to case, the first with lines wins.
LanguageFileContent ParseLanguageData(std::string_view bytes)
{
    const std::string text = DecodeText(std::string(bytes));
    LanguageFileContent content;
    std::unordered_set<std::string> seen; // lower-cased names of the sections made so far
    std::string pending(kDefaultSection); // the header above the lines that follow
    bool resolved = false; // whether pending has been matched to a section
    std::size_t current = 0;
    bool dropping = false; // lines under a repeated name are not used
    for (const std::string_view line : SplitLines(text)) {
        if (line.empty())
            continue;
        // A line counts as a header when it has a "[" anywhere, not just at its start.
        if (const std::size_t open = line.find('['); open != std::string_view::npos) {
            const std::size_t close = line.find(']', open + 1);
            // "[Main]" has its brackets at 0 and 5, so 4 characters are taken. Without a "]" the
            // name is the rest of the line.
            pending = line.substr(open + 1, close == std::string_view::npos ? close : close - open - 1);
            resolved = false;
            continue;
        }
        if (!resolved) {
            resolved = true;
            dropping = !seen.insert(LowerCaseFull(pending)).second;
            if (!dropping) {
                // The lines are reached by index, since push_back may move the sections.
                content.push_back({pending, {}});
                current = content.size() - 1;
            }
        }
        if (!dropping)
            content[current].lines.emplace_back(line);
    }
    return content;
}

// Unlike ParseLanguageData this keeps headers, empty lines and repeated sections, so the file can
// be edited and written back in its shape.
std::vector<std::string> LanguageDataLines(std::string_view bytes)
{
    const std::string text = DecodeText(std::string(bytes));
    std::vector<std::string> lines;
    for (const std::string_view line : SplitLines(text))
        lines.emplace_back(line);
    return lines;
}

TranslationLine ParseTranslationLine(std::string_view line)
{
    TranslationLine result;
    const std::size_t eq = line.find('=');
    // A line without "=" yields a result with neither key nor value set.
    if (eq == std::string_view::npos)
        return result;
    std::int32_t number = 0;
    // Only the low 16 bits of the number are kept: 65537 becomes 1 and -1 becomes 65535. If the
    // left side is no number, the key stays unset but the value is still taken.
    if (TryStrToInt(TrimBlanks(line.substr(0, eq)), number))
        result.key = static_cast<std::uint16_t>(static_cast<std::uint32_t>(number) & 0xFFFFu);
    result.value = std::string(TrimBlanks(line.substr(eq + 1)));
    return result;
}

TTesselTranslator::TTesselTranslator(std::string AppName) : FAppName(std::move(AppName))
{
    // Registered so that a window's destructor can reach this translator; the destructor below
    // takes it out again.
    liveTranslators().push_back(this);
}

TTesselTranslator::~TTesselTranslator()
{
    auto& live = liveTranslators();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void TTesselTranslator::SetLanguage(const std::string& Value)
{
    FLanguage = Value;
    // A window may close or open others while it is translated; work on a copy
    // and skip any that left in the meantime.
    const std::vector<ITranslatable*> forms = FTranslatedForms;
    // The check looks at the live list, not the copy, so the pointer of a window destroyed during
    // the loop is not used.
    for (ITranslatable* form : forms)
        if (IsRegistered(form))
            Translate(form);
}

// Passes each line of the window's section to it, then calls PostTranslate, even when there are no
// lines. The window is registered only after that, so an exception on the first pass leaves it
// unregistered. A null window is accepted and ignored.
bool TTesselTranslator::Translate(ITranslatable* O)
{
    if (!O)
        return true;
    std::vector<std::string> lines;
    if (const auto* section = GetTranslateStrings(O->GetTranslateSectionName()))
        lines = *section; // a copy: the window may start another pass that reloads the data
    for (const auto& line : lines) {
        const TranslationLine parsed = ParseTranslationLine(line);
        O->Translate(parsed.key, parsed.value);
    }
    O->PostTranslate();
    // Keeps the list free of duplicates, so SetLanguage translates a window once.
    if (!IsRegistered(O))
        FTranslatedForms.push_back(O);
    return true;
}

void TTesselTranslator::RemoveForm(ITranslatable* O)
{
    FTranslatedForms.erase(std::remove(FTranslatedForms.begin(), FTranslatedForms.end(), O), FTranslatedForms.end());
}

bool TTesselTranslator::IsRegistered(const ITranslatable* O) const
{
    return std::find(FTranslatedForms.begin(), FTranslatedForms.end(), O) != FTranslatedForms.end();
}

// A file in the path list takes precedence over built-in data. A file that exists but cannot be
// read throws instead of falling back to the built-in text.
std::optional<std::string> TTesselTranslator::readLanguageData(const std::string& aLanguage) const
{
    if (aLanguage.empty() || aLanguage == kNoTranslation)
        return std::nullopt;
    const std::string file = GetFileName(aLanguage);
    if (fileExists(file)) {
        std::string bytes;
        std::string reason;
        if (!ReadFileBytes(file, bytes, &reason))
            throw LedgerliftError("Cannot read the language file " + file + ": " + reason);
        return bytes;
    }
    if (const auto data = FindBuiltInLanguage(GetResourceLanguageFileName(aLanguage)))
        return std::string(*data);
    return std::nullopt;
}

void TTesselTranslator::LoadLanguageFile()
{
    // Cleared first, so that after a failed read or for an unknown language no texts of the
    // previous one remain.
    FLanguageFileContent.clear();
    if (const auto data = readLanguageData(FLanguage))
        FLanguageFileContent = ParseLanguageData(*data);
}

// Returns a pointer into FLanguageFileContent, which the next call invalidates; copy the lines if
// anything in between may translate. Null means neither the section nor a default one exists.
const std::vector<std::string>* TTesselTranslator::GetTranslateStrings(const std::string& Name)
{
    LoadLanguageFile();
    const std::vector<std::string>* fallback = nullptr;
    for (const auto& section : FLanguageFileContent) {
        if (SameIniName(section.name, Name))
            return &section.lines;
        // Only remembered, because the wanted section may still follow.
        if (!fallback && SameIniName(section.name, kDefaultSection))
            fallback = &section.lines;
    }
    return fallback;
}

void TTesselTranslator::GetLanguageFile(const std::string& aLanguage, std::vector<std::string>& list) const
{
    // Without data the caller's list stays as it was.
    if (const auto data = readLanguageData(aLanguage))
        list = LanguageDataLines(*data);
}

std::string TTesselTranslator::GetFileName(const std::string& aLang, const std::string& aPath) const
{
    const std::string& lang = aLang.empty() ? FLanguage : aLang;
    // With a folder given, the path is only composed; whether the file exists is not checked.
    if (!aPath.empty())
        return withSlash(aPath) + lang + ".lng";
    std::string candidate;
    for (const auto& folder : FPathList) {
        candidate = withSlash(folder) + lang + ".lng";
        if (fileExists(candidate))
            return candidate;
    }
    // No folder has the file: the result is the path in the last folder, or empty without folders.
    // Callers therefore test it with fileExists.
    return candidate;
}

std::string TTesselTranslator::GetPathToWrite() const
{
    // The front folder is also the first one searched, so a file written there is found before
    // those in other folders.
    return FPathList.empty() ? std::string() : FPathList.front();
}

TTranlationLanguageFileType TTesselTranslator::GetTranslationType(const std::string& aLanguage) const
{
    const std::string& lang = aLanguage.empty() ? FLanguage : aLanguage;
    if (lang.empty() || lang == kNoTranslation)
        return tlftNotAvailable;
    // The same order as in readLanguageData, so the type reported is the source that would be
    // read.
    if (fileExists(GetFileName(lang)))
        return tlftFile;
    if (IsResourceLanguageFileAvailable(lang))
        return tlftResource;
    return tlftNotAvailable;
}

bool TTesselTranslator::IsTranslationAvailable(const std::string& aLanguage) const
{
    return GetTranslationType(aLanguage) != tlftNotAvailable;
}

std::string TTesselTranslator::GetResourceLanguageName(const std::string& aLang)
{
    std::string name = UpperCaseAscii(aLang);
    // Only the first dash is replaced: "en-ca" becomes "EN_CA", and with the prefix "LNG_EN_CA".
    if (const std::size_t dash = name.find('-'); dash != std::string::npos)
        name[dash] = '_';
    return name;
}

std::string TTesselTranslator::GetResourceLanguageFileName(const std::string& aLang) const
{
    return "LNG_" + GetResourceLanguageName(aLang.empty() ? FLanguage : aLang);
}

bool TTesselTranslator::IsResourceLanguageFileAvailable(const std::string& aLang) const
{
    return FindBuiltInLanguage(GetResourceLanguageFileName(aLang)).has_value();
}

std::string TTesselTranslator::currentLocale() const
{
    // A locale set on this translator overrides the system's.
    return FCurrentLocale.empty() ? CurrentLocale().name() : FCurrentLocale;
}

std::string TTesselTranslator::GetInstallerLocale() const
{
    return currentLocale();
}

std::string TTesselTranslator::GetLanguageForLocale(const std::string& Locale, bool AddCountry)
{
    std::string language;
    std::string country;
    splitLocale(Locale.empty() ? CurrentLocale().name() : Locale, language, country);
    // "de_AT.UTF-8" gives "de-at" with the country and "de" without; a locale that has no country
    // gives the language alone.
    if (AddCountry && !language.empty() && !country.empty())
        return language + "-" + country;
    return language;
}

std::string TTesselTranslator::GetDefaultAvailableLanguage() const
{
    for (const std::string& locale : {GetInstallerLocale(), currentLocale()}) {
        // The more specific code is tried first: for de_AT "de-at", then "de", and if neither is
        // available the result is "default".
        for (const bool addCountry : {true, false}) {
            const std::string code = GetLanguageForLocale(locale, addCountry);
            if (!code.empty() && IsTranslationAvailable(code))
                return code;
        }
    }
    return std::string(kNoTranslation);
}

std::string TTesselTranslator::GetDefaultLanguage() const
{
    return GetLanguageForLocale(currentLocale(), true);
}

std::string TTesselTranslator::GetDefaultCountry() const
{
    std::string language;
    std::string country;
    splitLocale(currentLocale(), language, country);
    return country;
}

TMyLocaleInfo TTesselTranslator::GetMyLocaleInfo(const std::string& LocaleID, bool CaptionCountry) const
{
    const std::string locale = LocaleID.empty() ? currentLocale() : LocaleID;
    TMyLocaleInfo info;
    splitLocale(locale, info.Language, info.Country);
    const auto& names = nativeNames();
    std::string nativeLanguage = names.language ? names.language(locale) : std::string();
    // Without a provider, or when it knows no name, the code itself is shown: "de_CH" then gives
    // "de - de ( ch )" with the country and "de - de" without.
    if (nativeLanguage.empty())
        nativeLanguage = info.Language;
    if (CaptionCountry) {
        std::string nativeCountry = names.country ? names.country(locale) : std::string();
        if (nativeCountry.empty())
            nativeCountry = info.Country;
        info.CountryLanguage = info.Country.empty() ? info.Language : info.Language + "-" + info.Country;
        info.Caption = info.Language + " - " + nativeLanguage + " ( " + nativeCountry + " )";
    } else {
        info.CountryLanguage = info.Language;
        info.Caption = info.Language + " - " + nativeLanguage;
    }
    return info;
}

// Has to run before the first call of Translator(), which reads the name once, when it creates the
// instance.
void SetTranslatorAppName(const std::string& name)
{
    translatorAppName() = name;
}

TTesselTranslator& Translator()
{
    static std::unique_ptr<TTesselTranslator> translator;
    if (!translator) {
        translator = std::make_unique<TTesselTranslator>(translatorAppName());
        // The program's folder has to be listed before the language is chosen, since the choice
        // looks for files there.
        if (const std::string folder = ProgramFolder(); !folder.empty())
            translator->PathList().push_back(folder);
        translator->SetLanguage(translator->GetDefaultAvailableLanguage());
    }
    return *translator;
}

// Puts the folder in front, so its files win over those of folders added earlier. A folder already
// listed keeps its place. The language is not chosen again, but later lookups search the new
// folder too.
TTesselTranslator& AddTranslatorPath(const std::string& folder)
{
    TTesselTranslator& translator = Translator();
    // The slash is added before the comparison, so the same folder given with and without one is
    // listed once.
    const std::string path = withSlash(folder);
    auto& list = translator.PathList();
    const bool present =
        std::any_of(list.begin(), list.end(), [&](const std::string& p) { return SameIniName(p, path); });
    if (!present)
        list.insert(list.begin(), path);
    return translator;
}

std::string AppSubfolder(const std::string& name, const std::string& baseFolder)
{
    const std::string folder = withSlash(baseFolder.empty() ? DocumentsFolder() : baseFolder) + name + "/";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec); // a failure shows when a file is written there
    return folder;
}

void SetNativeNameProviders(NativeNameProvider language, NativeNameProvider country)
{
    nativeNames() = {std::move(language), std::move(country)};
}

std::string DocumentsFolder()
{
    const char* homeEnv = std::getenv("HOME");
    const std::string home = homeEnv && *homeEnv ? homeEnv : "";
    // The desktop's own choice, as xdg-user-dir reads it: a line
    // XDG_DOCUMENTS_DIR="$HOME/Documents" in user-dirs.dirs.
    std::string bytes;
    if (ReadFileBytes(RoamingAppDataFolder() + "user-dirs.dirs", bytes)) {
        for (const std::string_view raw : SplitLines(bytes)) {
            const std::string_view line = TrimBlanks(raw);
            constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
            if (line.substr(0, kKey.size()) != kKey)
                continue;
            std::string_view value = line.substr(kKey.size());
            // A size of at least 2 makes sure that the two quotes are different characters; for a
            // single quote, size() - 2 would wrap around.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            std::string folder;
            // With HOME set to "/home/u", "$HOME/Docs" becomes "/home/u/Docs". A value that is
            // neither this nor an absolute path leaves folder empty, and the search goes on with
            // the next line.
            if (value.substr(0, 5) == "$HOME")
                folder = home + std::string(value.substr(5));
            else if (!value.empty() && value.front() == '/')
                folder = value;
            // The root is not accepted as a documents folder here.
            if (!folder.empty() && folder != "/")
                return withSlash(folder);
        }
    }
    // Without a usable entry the answer is "Documents" in the home folder, or "/" when HOME is
    // unset or empty.
    return home.empty() ? std::string("/") : withSlash(home + "/Documents");
}

std::optional<std::string_view> FindBuiltInLanguage(std::string_view resourceName)
{
    // A plain search in order. The view returned refers to the entry's own data; nothing is
    // copied.
    for (const auto& language : BuiltInLanguages())
        if (EqualsIgnoreCaseAscii(language.resourceName, resourceName))
            return language.data;
    return std::nullopt;
}

} // namespace ledgerlift
