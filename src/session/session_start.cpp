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
    const std::string& settingsFile, FirstRunStep firstRun)
{
    if (settingsFolder.empty())
        AssignStorageFiles("Ledgerlift");
    else
        AssignStorageFiles("Ledgerlift", settingsFolder);
    // A settings file named for one run is only read: it never gains the
    // first-run marker or any other value, and so sets off no first-run step.
    const bool ownFile = settingsFile.empty();
    if (!ownFile)
        AppStorage().AssignFile(settingsFile, StorageAccess::ReadOnly);
    warnOfUnreadable(AppStorage(), views.messages);
    warnOfUnreadable(CompanyStorage(), views.messages);
    MyApp().InitStorage(AppStorage(), CompanyStorage());
    if (ownFile && firstRun == FirstRunStep::Run)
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
