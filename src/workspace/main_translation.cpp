/*
 * Routes translated texts by their numeric id into the shared caption lists and message texts, and
 * restores the stored language. Ids that the main window's texts do not match in the switch go on
 * to the settings texts.
 */
#include "workspace/main_translation.h"

#include "settings/settings_helper.h"
#include "workspace/captions.h"
#include "workspace/settings_choices.h"

namespace ledgerlift {

void TMainWindowTexts::Translate(std::uint16_t iKey, const std::string& value)
{
    for (std::size_t i = 0; i < kFieldCaptionIds.size(); ++i) {
        // The position of an id in the id list is also the position of its caption, so the two
        // lists must keep the same order. A field caption ends the search here.
        if (kFieldCaptionIds[i] == iKey) {
            FieldCaptions()[i] = value;
            if (i == 0)
                CategoryCaptions()[0] = value; // "Row #" is shared
            return;
        }
    }
    // Unlike the field loop, this one and the next do not return, so an id found here still passes
    // through the switch below.
    for (std::size_t i = 0; i < kCategoryCaptionIds.size(); ++i)
        if (kCategoryCaptionIds[i] == iKey)
            CategoryCaptions()[i] = value;
    for (std::size_t i = 0; i < kMemorizedCaptionIds.size(); ++i)
        if (kMemorizedCaptionIds[i] == iKey)
            MemorizedCaptions()[i] = value;
    WorkspaceTexts& texts = WorkspaceMessages();
    switch (iKey) {
    case 10027: texts.NoTransactionsFound = value; break;
    case 10049: texts.CannotOpenFile = value; break;
    case 10063: texts.CannotSave = value; break;
    case 10060: texts.FormatInvalid = value; break;
    case 10026: texts.CopiedToClipboard = value; break;
    case 10015: texts.Transactions = value; break;
    case 10301: texts.Categories = value; break;
    case 10302: texts.Memorized = value; break;
    case 10671: texts.RowIncluded = value; break;
    case 10672: texts.RowLeftOut = value; break;
    case 10400: texts.LoadCancelled = value; break;
    case 10401: texts.NotAStatement = value; break;
    case 10700: texts.DuplicatesUnchecked = value; break;
    case 10701: texts.DuplicateOf = value; break;
    default: TranslateSettingsText(iKey, value); break;
    }
}

void TImportLoadingTexts::Translate(std::uint16_t iKey, const std::string& value)
{
    // The load progress has a single text here; other ids are ignored.
    if (iKey == 14003)
        WorkspaceMessages().LoadedSoFar = value;
}

void RestoreLanguage()
{
    SetTranslatorAppName("Ledgerlift");
    TTesselTranslator& translator = Translator();
    // The translator's present language is the default, so without a stored choice the test below
    // finds no difference and the language is not set again.
    const std::string stored = AppStorage().ReadString("language", translator.Language());
    if (stored != translator.Language())
        translator.SetLanguage(stored);
    const std::string companyFolder = CompanyStorage().StorageFolder();
    // An empty folder name means there is no folder to build a path from, so no search path is
    // added.
    if (!companyFolder.empty())
        AddTranslatorPath(AppSubfolder("Ledgerlift", companyFolder));
}

} // namespace ledgerlift
