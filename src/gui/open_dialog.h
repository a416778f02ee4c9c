// The open dialog of the main window: Qt's own dialog (the same on every
// desktop, so that its filters match in any letter case and names typed in its
// name box are always taken, whatever the chosen filter shows).
#pragma once

#include <string>
#include <vector>

#include "workspace/view_interfaces.h"

class QFileDialog;

namespace ledgerlift {

// Several existing files, the filters matched in any letter case, the filter
// at filterIndex chosen (the first when it is out of range).
void ConfigureOpenDialog(QFileDialog& dialog, const std::vector<FileFilter>& filters, int filterIndex);

// The index among filters of the filter the dialog shows.
int ChosenFilterIndex(const QFileDialog& dialog, const std::vector<FileFilter>& filters);

// The names of the name box: each "quoted" name, or the whole text as one
// name; a relative name is taken in folder.
std::vector<std::string> TypedFileNames(const std::string& text, const std::string& folder);

// What the person chose: every typed name (a file the filter hides as well),
// or the selected files when nothing is typed.
std::vector<std::string> ChosenOpenFiles(const QFileDialog& dialog);

} // namespace ledgerlift
