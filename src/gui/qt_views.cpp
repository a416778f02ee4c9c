/*
 * Shows the workspace's messages, questions, file dialogs, status text and busy state with Qt
 * widgets. Each function that would open a dialog looks at Dialogs().testMode first: in test mode
 * it records what it was given or takes the next queued answer and returns without a window.
 * Otherwise it runs a modal dialog and turns the result into plain strings, with an empty result
 * for a cancelled file dialog. The status bar and the busy cursor work the same in both modes.
 */
#include "gui/qt_views.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>

#include <utility>

#include "gui/open_dialog.h"
#include "online/app_identity.h"

namespace ledgerlift {

// One instance for the whole program, made at the first call. What a test queues or records stays
// there until it is taken or reset() is called.
DialogSeams& Dialogs()
{
    static DialogSeams seams;
    return seams;
}

// Filters are joined with ";;", as in "CSV (*.csv);;Text (*.txt)". Callers split at the same mark
// to get one text per filter, so a caption must not contain it.
std::string QtFilterText(const std::vector<FileFilter>& filters)
{
    std::string out;
    for (const FileFilter& f : filters) {
        if (!out.empty())
            out += ";;";
        out += f.caption + " (" + f.patterns + ")";
    }
    return out;
}

void ShowStandardError(QWidget* parent, const std::string& text)
{
    if (Dialogs().testMode) {
        Dialogs().messages.push_back({text, {}, MessageIcon::Error});
        return;
    }
    QMessageBox::critical(parent, QString::fromStdString(MessageTitle()), QString::fromStdString(text));
}

void QtStatusBar::SetStatusText(const std::string& text)
{
    // Kept before the bar is looked at, so Text() answers even without a bar.
    m_text = text;
    if (!m_bar)
        return;
    // A label rather than the bar's message: the status tips of menus and
    // buttons cover it while they show instead of wiping it out.
    if (!m_label) {
        // Made at the first text and reused after that; the bar is its parent and deletes it.
        m_label = new QLabel(m_bar);
        m_label->setObjectName(QStringLiteral("laStatusText"));
        m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_bar->addWidget(m_label, 1);
    }
    m_label->setText(QString::fromStdString(text));
}

void QtMessages::ShowMessage(const std::string& text, const std::string& detail, MessageIcon icon)
{
    if (Dialogs().testMode) {
        Dialogs().messages.push_back({text, detail, icon});
        return;
    }
    QMessageBox box(m_parent);
    box.setWindowTitle(QString::fromStdString(MessageTitle()));
    box.setText(QString::fromStdString(text));
    if (!detail.empty())
        box.setInformativeText(QString::fromStdString(detail));
    box.setIcon(icon == MessageIcon::Error ? QMessageBox::Critical
            : icon == MessageIcon::Warning ? QMessageBox::Warning
                                           : QMessageBox::Information);
    box.exec();
}

bool QtMessages::AskYesNo(const std::string& text)
{
    if (Dialogs().testMode) {
        Dialogs().messages.push_back({text, {}, MessageIcon::Information});
        if (Dialogs().nextAnswers.empty())
            return false;
        const bool answer = Dialogs().nextAnswers.front();
        Dialogs().nextAnswers.pop_front();
        return answer;
    }
    // Anything but Yes counts as No, closing the box included.
    return QMessageBox::question(m_parent, QString::fromStdString(MessageTitle()), QString::fromStdString(text),
               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::vector<std::string> QtFileDialogs::GetOpenFileNames(
    const std::string& title, const std::string& folder, const std::vector<FileFilter>& filters, int& filterIndex)
{
    if (Dialogs().testMode) {
        Dialogs().lastOpenFolder = folder;
        Dialogs().lastOpenFilters = filters;
        // The offered index is recorded before a queued pick replaces it.
        Dialogs().lastOpenFilterIndex = filterIndex;
        if (Dialogs().nextOpenFilterIndex >= 0)
            filterIndex = std::exchange(Dialogs().nextOpenFilterIndex, -1);
        if (Dialogs().nextOpenFileNames.empty())
            return {};
        std::vector<std::string> names = std::move(Dialogs().nextOpenFileNames.front());
        Dialogs().nextOpenFileNames.pop_front();
        return names;
    }
    QFileDialog dialog(m_parent, QString::fromStdString(title), QString::fromStdString(folder));
    ConfigureOpenDialog(dialog, filters, filterIndex);
    // Cancelling leaves filterIndex as the caller gave it.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    filterIndex = ChosenFilterIndex(dialog, filters);
    return ChosenOpenFiles(dialog);
}

std::string QtFileDialogs::GetSaveFileName(const std::string& title, const std::string& folder,
    const std::string& proposedName, const std::vector<FileFilter>& filters, int& filterIndex)
{
    if (Dialogs().testMode) {
        Dialogs().lastProposedSaveName = proposedName;
        Dialogs().lastSaveFilters = filters;
        if (Dialogs().nextSaveFileNames.empty())
            return {};
        std::string name = std::move(Dialogs().nextSaveFileNames.front());
        Dialogs().nextSaveFileNames.pop_front();
        return name;
    }
    QFileDialog dialog(m_parent, QString::fromStdString(title), QString::fromStdString(folder),
        QString::fromStdString(QtFilterText(filters)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!filters.empty()) {
        const QStringList list = QString::fromStdString(QtFilterText(filters)).split(QStringLiteral(";;"));
        // An index out of range leaves the dialog on the filter it starts with.
        if (filterIndex >= 0 && filterIndex < list.size())
            dialog.selectNameFilter(list[filterIndex]);
        // The first pattern's extension is added to a name typed without one.
        const std::string& first = filters.front().patterns;
        const auto dot = first.find('.');
        // For "*.csv *.txt" the dot is at 1 and the space at 5, so three characters from 2 give
        // "csv". With a single pattern there is no space; the length is then huge and substr stops
        // at the end of the text.
        if (dot != std::string::npos)
            dialog.setDefaultSuffix(QString::fromStdString(first.substr(dot + 1, first.find(' ') - dot - 1)));
    }
    dialog.selectFile(QString::fromStdString(proposedName));
    // The list is checked for being empty because front() below needs an entry.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

std::string QtFileDialogs::GetFolderName(const std::string& title, const std::string& folder)
{
    if (Dialogs().testMode) {
        // An empty queue counts as a cancelled dialog, the same as an empty entry.
        if (Dialogs().nextFolderNames.empty())
            return {};
        std::string name = std::move(Dialogs().nextFolderNames.front());
        Dialogs().nextFolderNames.pop_front();
        return name;
    }
    // Qt's own dialog, as for opening: the same look, and a button that makes
    // a new folder.
    QFileDialog dialog(m_parent, QString::fromStdString(title), QString::fromStdString(folder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

// Undoes every SetBusy(true) still open, so the wait cursor does not outlive this object. A named
// window must still exist at that point if the cursor is busy.
QtBusyCursor::~QtBusyCursor()
{
    while (m_depth > 0)
        SetBusy(false);
}

// Calls nest, and only the outermost pair touches the cursor. For true, true, false, false the
// depth goes 1, 2, 1, 0: the cursor is set at the first call and given back at the fourth. A false
// with nothing open does nothing, so the depth never falls below 0.
void QtBusyCursor::SetBusy(bool busy)
{
    if (busy) {
        if (m_depth++ > 0)
            return;
        if (m_window)
            m_window->setCursor(Qt::WaitCursor);
        else
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_depth > 0 && --m_depth == 0) {
        // Mirrors the choice made when the cursor was set; m_window is not changed after
        // construction, so both take the same branch.
        if (m_window)
            m_window->unsetCursor();
        else
            QApplication::restoreOverrideCursor();
    }
}

} // namespace ledgerlift
