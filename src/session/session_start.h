// The start that the desktop window and the quiet conversion share: the
// settings files, the first-run step, the language, and the output options
// restored and handed to the workspace. Neither face repeats these steps.
#pragma once

#include <string>

#include "workspace/main_options.h"
#include "workspace/view_interfaces.h"

namespace ledgerlift {

struct SessionViews {
    ISourceView* source = nullptr;
    IStatusBar* status = nullptr;
    IMessageSink* messages = nullptr;
};

// Assigns the settings files (in settingsFolder when given, else the user's
// configuration folder; the application's own file is settingsFile instead when
// that is given), runs the first-run step, restores the stored
// language, restores options from the settings, binds the workspace to views,
// empties it and gives it the options' patterns. A stored pattern that is not
// valid is replaced by the default, and views.messages hears of it as a
// warning naming the key and the value; a settings file that is there but
// cannot be read is a warning naming the file and the reason.
//
// A settingsFile (--config) is only read: its store is read-only, so nothing
// of the run is written to it, and there is no first-run step.
//
// The first-run step (the install notice) belongs to the window's start: a
// quiet conversion, run by scripts and scheduled jobs, passes FirstRunStep::Skip
// and neither writes the marker nor talks to the network.
enum class FirstRunStep { Run, Skip };
void StartSession(TMainOptions& options, const SessionViews& views, const std::string& settingsFolder = {},
    const std::string& settingsFile = {}, FirstRunStep firstRun = FirstRunStep::Run);

} // namespace ledgerlift
