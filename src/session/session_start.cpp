#include "session/session_start.h"

#include "online/app_identity.h"
#include "platform/error.h"
#include "settings/settings_helper.h"
#include "workspace/main_translation.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift {

namespace {

// A settings file that is there but cannot be read (a FIFO, a folder, no read
// permission) reads as empty: the person hears that their settings are not in
// use, rather than finding them silently ignored.
void warnOfUnreadable(const TStorage& store, IMessageSink* messages)
{
    if (!messages)
        return;
    const std::string problem = store.ReadProblem();
    if (!problem.empty())
        messages->ShowMessage("The settings file cannot be read, the defaults are used instead",
            WithReason(store.FileName(), problem), MessageIcon::Warning);
}

} // namespace

void StartSession(TMainOptions& options, const SessionViews& views, const std::string& settingsFolder,
    const std::string& settingsFile)
{
    if (settingsFolder.empty())
        AssignStorageFiles("Ledgerlift");
    else
        AssignStorageFiles("Ledgerlift", settingsFolder);
    if (!settingsFile.empty())
        AppStorage().AssignFile(settingsFile);
    warnOfUnreadable(AppStorage(), views.messages);
    warnOfUnreadable(CompanyStorage(), views.messages);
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
