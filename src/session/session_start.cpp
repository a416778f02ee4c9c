/*
 * Brings up storage, language, options and workspace in a fixed order. File names are assigned
 * before the storage is initialised, the options are then read from that storage, and the
 * presenter is bound to its views before it is cleared and given the patterns.
 */
#include "session/session_start.h"

#include "online/app_identity.h"
#include "settings/settings_helper.h"
#include "workspace/main_translation.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift {

void StartSession(TMainOptions& options, const SessionViews& views, const std::string& settingsFolder,
    const std::string& settingsFile)
{
    if (settingsFolder.empty())
        AssignStorageFiles("Ledgerlift");
    else
        AssignStorageFiles("Ledgerlift", settingsFolder);
    // Comes after AssignStorageFiles so that it overrides the application's file only; the company
    // storage keeps its own.
    if (!settingsFile.empty())
        AppStorage().AssignFile(settingsFile);
    MyApp().InitStorage(AppStorage(), CompanyStorage());
    RunFirstRun();
    RestoreLanguage();
    options.Restore(AppStorage());
    if (views.messages) {
        for (const RejectedPattern& rejected : options.RejectedPatterns)
            views.messages->ShowMessage("Invalid pattern in the settings, the default is used instead",
                rejected.key + "=" + rejected.value, MessageIcon::Warning);
    }

    TParsedFilePresenter& presenter = ParsedFilePresenter();
    presenter.Init(views.source, views.status, views.messages);
    presenter.ClearListView(nullptr);
    options.ApplyPatterns(presenter);
}

} // namespace ledgerlift
