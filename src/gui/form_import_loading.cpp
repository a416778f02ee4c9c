/*
 * Shows the progress of a load in a small window and turns Cancel, Escape and closing into a stop
 * flag that the load asks for. GuiLoadProgressHost makes the window and wraps it in a
 * ProgressWindowHandle, which owns it. SetLabel brings texts in and StopRequested reads the flag.
 * ProcessMessages has to run during the load, or a click on Cancel would wait until the load is
 * over.
 */
#include "gui/form_import_loading.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>

#include "ui_form_import_loading.h"
#include "workspace/captions.h"

namespace ledgerlift {

TfmImportLoadingWindow::TfmImportLoadingWindow(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfmImportLoading>())
{
    ui->setupUi(this);
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    setModal(false);
    connect(ui->btCancel, &QPushButton::clicked, this, [this] { m_stop = true; });
    Translator().Translate(this);
}

TfmImportLoadingWindow::~TfmImportLoadingWindow()
{
    Translator().RemoveForm(this);
}

void TfmImportLoadingWindow::SetProgressText(const QString& text)
{
    ui->laProgress->setText(text);
}

QString TfmImportLoadingWindow::ProgressText() const
{
    return ui->laProgress->text();
}

void TfmImportLoadingWindow::Translate(std::uint16_t iKey, const std::string& value)
{
    const QString text = QString::fromStdString(value);
    switch (iKey) {
    case 14001: setWindowTitle(text); break;
    case 14002: ui->btCancel->setText(text); break;
    case 14003:
        ui->laProgress->setText(text);
        // The caption is also the workspace's text for its progress, so both change language
        // together.
        WorkspaceMessages().LoadedSoFar = value;
        break;
    default: break;
    }
}

void TfmImportLoadingWindow::closeEvent(QCloseEvent* event)
{
    // Closing asks the load to stop; the window goes when the load ends.
    m_stop = true;
    event->ignore();
}

void TfmImportLoadingWindow::reject()
{
    // QDialog::reject is not called, as it would hide the window while the load still runs.
    m_stop = true; // Escape
}

// What the workspace holds: the window lives as long as this handle.
class ProgressWindowHandle : public ILoadProgressWindow {
public:
    ProgressWindowHandle(GuiLoadProgressHost& host, std::unique_ptr<TfmImportLoadingWindow> window)
        : m_host(host), m_window(std::move(window))
    {
        m_host.m_current = m_window.get();
    }
    ~ProgressWindowHandle() override
    {
        // Clears the pointer only if it still names this window; a window made later has replaced
        // it and must stay known to the host.
        if (m_host.m_current == m_window.get())
            m_host.m_current = nullptr;
    }
    void SetLabel(const std::string& text) override { m_window->SetProgressText(QString::fromStdString(text)); }
    bool StopRequested() const override { return m_window->Stopped() || m_host.CancelAll(); }

private:
    GuiLoadProgressHost& m_host;
    std::unique_ptr<TfmImportLoadingWindow> m_window;
};

std::unique_ptr<ILoadProgressWindow> GuiLoadProgressHost::CreateProgressWindow()
{
    auto window = std::make_unique<TfmImportLoadingWindow>(m_owner);
    window->adjustSize();
    // Each side is the larger of the hint and the minimum: a hint of 300 by 100 gives 365 by 100.
    window->setFixedSize(window->sizeHint().expandedTo(QSize(365, 88)));
    if (m_owner) {
        const QRect owner = m_owner->frameGeometry();
        window->move(owner.center() - window->rect().center());
    }
    window->show();
    return std::make_unique<ProgressWindowHandle>(*this, std::move(window));
}

void GuiLoadProgressHost::ProcessMessages()
{
    if (onEvents)
        onEvents();
    // Returns after about 20 ms even if more events wait, so the load gets on.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace ledgerlift
