/*
 * Sets up a QFileDialog for opening files and reads back what was chosen in it.
 * ConfigureOpenDialog has to run before the dialog is shown; ChosenFilterIndex and ChosenOpenFiles
 * read the same dialog after it is accepted. The filter index is found again by comparing texts,
 * so both calls need the same filters.
 */
#include "gui/open_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <algorithm>

#include "gui/qt_views.h"

namespace ledgerlift {

namespace {

QStringList filterTexts(const std::vector<FileFilter>& filters)
{
    return QString::fromStdString(QtFilterText(filters)).split(QStringLiteral(";;"));
}

} // namespace

void ConfigureOpenDialog(QFileDialog& dialog, const std::vector<FileFilter>& filters, int filterIndex)
{
    // A native dialog matches its filters by letter case and keeps only the
    // typed names its filter shows.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(QStringLiteral("qfx"));
    // Only this flag is cleared, the others stay as they were; "*.csv" then also shows "A.CSV".
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    const QStringList texts = filterTexts(filters);
    dialog.setNameFilters(texts);
    if (!texts.isEmpty())
        dialog.selectNameFilter(texts[filterIndex >= 0 && filterIndex < texts.size() ? filterIndex : 0]);
}

int ChosenFilterIndex(const QFileDialog& dialog, const std::vector<FileFilter>& filters)
{
    // indexOf gives -1 for a text that is not in the list, which becomes 0, the first filter.
    return std::max(0, static_cast<int>(filterTexts(filters).indexOf(dialog.selectedNameFilter())));
}

std::vector<std::string> TypedFileNames(const std::string& text, const std::string& folder)
{
    const QString typed = QString::fromStdString(text).trimmed();
    QStringList names;
    if (typed.startsWith(u'"')) {
        for (qsizetype from = 0;;) {
            const qsizetype open = typed.indexOf(u'"', from);
            // Without the test for open, the search would start again at 0, find the first quote
            // once more and never end.
            const qsizetype close = open < 0 ? -1 : typed.indexOf(u'"', open + 1);
            if (close < 0)
                break;
            if (close > open + 1)
                names.push_back(typed.mid(open + 1, close - open - 1));
            // For "a.csv" "b.csv" the quotes are at 0 and 6, then the search goes on from 7 and
            // finds 8 and 14.
            from = close + 1;
        }
    } else if (!typed.isEmpty()) {
        names.push_back(typed);
    }
    const QDir dir(QString::fromStdString(folder));
    std::vector<std::string> paths;
    for (const QString& name : names)
        paths.push_back(QDir::cleanPath(dir.absoluteFilePath(name)).toStdString());
    return paths;
}

std::vector<std::string> ChosenOpenFiles(const QFileDialog& dialog)
{
    if (const auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        std::vector<std::string> typed =
            TypedFileNames(box->text().toStdString(), dialog.directory().absolutePath().toStdString());
        if (!typed.empty())
            return typed;
    }
    std::vector<std::string> names;
    for (const QString& name : dialog.selectedFiles())
        names.push_back(name.toStdString());
    return names;
}

} // namespace ledgerlift
