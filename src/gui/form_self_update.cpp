/*
 * Checks for a newer version, offers it in a window and tells the person what came of it.
 * CheckForUpdatesNow gives a TSelfUpdater its callbacks for the offer, fetch, download, install
 * and program end before it calls DoUpdate, then shows a message for the outcome. The window
 * passes ProgressStatus, CheckForCancel and Failure to the proceed callback; they share
 * m_modalResult and m_downloading with the button and close handlers. The proceed callback runs
 * inside the click on "Update Now", so a cancel during the download is only noted, and the window
 * closes once the callback has returned.
 */
#include "gui/form_self_update.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QIcon>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <exception>
#include <thread>

#include "gui/background_task.h"
#include "gui/qt_views.h"
#include "gui/task_texts.h"
#include "online/app_identity.h"
#include "online/shell_open.h"
#include "platform/folders.h"
#include "ui_form_self_update.h"

namespace ledgerlift {

namespace {

// Least time between two unforced rounds of event handling: a call 20 ms after the last round
// returns at once, one after 50 ms goes through.
constexpr int kEventsEveryMs = 50;

// One hook for all update windows; the local static is made at first use, and an empty function
// means no hook.
std::function<void(TfmSelfUpdate&)>& shownHook()
{
    static std::function<void(TfmSelfUpdate&)> hook;
    return hook;
}

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

TfmSelfUpdate::TfmSelfUpdate(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TfmSelfUpdate>())
{
    ui->setupUi(this);
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    QFont large = ui->laVersion->font();
    // Scaled from the label's own font, so 10 points become 13.5.
    large.setPointSizeF(large.pointSizeF() * 1.35);
    large.setBold(true);
    ui->laVersion->setFont(large);
    QFont link = ui->www->font();
    link.setUnderline(true);
    ui->www->setFont(link);
    // The link colour comes from the label's palette, not from a fixed value, so it fits the theme
    // in use.
    QPalette palette = ui->www->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Link));
    ui->www->setPalette(palette);
    // The label's pointer, mouse and key events go through eventFilter, which makes it behave as a
    // link.
    ui->www->installEventFilter(this);
    // Replacing the program asks for the administrator's consent.
    if (SelfUpdateReplacesProgram()) {
        // An icon theme without this name gives a null icon; the style's own shield then takes its
        // place.
        QIcon shield = QIcon::fromTheme(QStringLiteral("security-high"));
        if (shield.isNull())
            shield = style()->standardIcon(QStyle::SP_VistaShield);
        ui->btUpdate->setIcon(shield);
    }
    connect(ui->btUpdate, &QPushButton::clicked, this, &TfmSelfUpdate::btUpdateClick);
    connect(ui->btLater, &QPushButton::clicked, this, &TfmSelfUpdate::btLaterClick);
    // The progress bar keeps its place while hidden: the window does not
    // change when the download starts.
    QSizePolicy barPolicy = ui->ProgressBar1->sizePolicy();
    barPolicy.setRetainSizeWhenHidden(true);
    ui->ProgressBar1->setSizePolicy(barPolicy);
    ui->ProgressBar1->hide();
    // Texts go in before the size is worked out, since a translation can be longer than the
    // built-in text.
    Translator().Translate(this);
    showVersion();
    fitSize();
}

// Fits the window to its current texts but never below 440 by 300: a size hint of 500 by 260 gives
// 500 by 300. It has to run again after texts change, as ShowUpdate does.
void TfmSelfUpdate::fitSize()
{
    // setFixedSize of an earlier call pinned both limits; they are lifted so that the new size
    // does not start from the old one.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setFixedSize(sizeHint().expandedTo(QSize(440, 300)));
}

TfmSelfUpdate::~TfmSelfUpdate()
{
    // Taken off the translator's list while ui still exists, so no later language change reaches a
    // destroyed window.
    Translator().RemoveForm(this);
}

void TfmSelfUpdate::SetShownHook(std::function<void(TfmSelfUpdate&)> hook)
{
    shownHook() = std::move(hook);
}

// The window lives on this function's stack, and the whole download runs inside exec. The result
// is read from m_modalResult because exec returns the same Rejected for a cancel and for an abort.
TModalResult TfmSelfUpdate::ShowUpdate(const std::string& aVersion, const std::string& Description,
    const TUpdateProceedProc& aProceedProc, const std::string& ProductURLLabel, const std::string& ProductURL,
    QWidget* parent)
{
    TfmSelfUpdate window(parent);
    window.ui->www->setText(qs(ProductURLLabel));
    window.m_linkTarget = qs(ProductURL);
    window.m_version = qs(aVersion);
    window.showVersion();
    window.ui->meDescription->setPlainText(qs(Description));
    window.FProceedProc = aProceedProc;
    // The constructor measured the window without the version, the link and the description, so it
    // is fitted again.
    window.fitSize();
    window.exec();
    return window.m_modalResult;
}

void TfmSelfUpdate::showVersion()
{
    QString text = m_versionFormat;
    const qsizetype at = text.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        text.replace(at, 2, m_version);
    ui->laVersion->setText(text);
}

void TfmSelfUpdate::Translate(std::uint16_t iKey, const std::string& value)
{
    const QString text = qs(value);
    switch (iKey) {
    case 31001: setWindowTitle(text); break;
    case 31002:
        // Kept as a pattern, not only shown, so that the version can be filled in whenever either
        // of the two changes.
        m_versionFormat = text;
        showVersion();
        break;
    case 31003: ui->laDescription->setText(text); break;
    case 31004: ui->btUpdate->setText(text); break;
    case 31005: ui->btLater->setText(text); break;
    default: break;
    }
}

void TfmSelfUpdate::showEvent(QShowEvent* event)
{
    // The zero timer lets the hook run from the event loop, when the window is already up; with
    // this as its context, the call is dropped if the window goes first.
    QDialog::showEvent(event);
    if (shownHook())
        QTimer::singleShot(0, this, [this] {
            // Asked again, since the hook can be taken off between the show event and the timer.
            if (shownHook())
                shownHook()(*this);
        });
}

// Button clicks handled in here run btLaterClick or closeEvent, so m_modalResult can be different
// after the call. The first call goes through, because the timer is not yet valid.
void TfmSelfUpdate::processEvents(bool force)
{
    if (!force && m_sinceEvents.isValid() && m_sinceEvents.elapsed() < kEventsEveryMs)
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Started after the events, so the 50 ms count from the end of a round, however long it took.
    m_sinceEvents.start();
}

void TfmSelfUpdate::btUpdateClick()
{
    // Events are handled during the download; an enabled button could start a second one inside
    // the first.
    ui->btUpdate->setEnabled(false);
    m_downloading = true;
    bool started = false;
    try {
        // An empty FProceedProc counts as not started and leaves the result at mrNone.
        started = FProceedProc &&
            FProceedProc([this](int position) { ProgressStatus(position); }, [this] { return CheckForCancel(); },
                [this] { Failure(); });
    } catch (...) {
        // The flag is cleared and the window closed before the exception goes on; with the flag
        // still set, closeEvent would refuse to close.
        m_downloading = false;
        m_modalResult = TModalResult::mrAbort;
        closeWithResult();
        throw;
    }
    // Three ways out: started gives mrOk, even if "Later" was pressed at the last moment; a cancel
    // or failure closes with its own result; with neither, the window stays and the button can be
    // pressed again.
    m_downloading = false;
    if (started)
        m_modalResult = TModalResult::mrOk;
    if (m_modalResult != TModalResult::mrNone)
        closeWithResult();
    else
        ui->btUpdate->setEnabled(true);
}

void TfmSelfUpdate::btLaterClick()
{
    // Set before the events are handled, since CheckForCancel reads this value to stop the
    // download. btUpdateClick then closes the window.
    m_modalResult = TModalResult::mrCancel;
    if (!m_downloading) {
        closeWithResult();
        return;
    }
    // The download stops at its next question whether to go on.
    processEvents(true);
}

void TfmSelfUpdate::closeWithResult()
{
    done(m_modalResult == TModalResult::mrOk ? QDialog::Accepted : QDialog::Rejected);
}

// Escape must not close the window under a running download, so it takes the same way as "Later".
void TfmSelfUpdate::reject()
{
    btLaterClick(); // Escape
}

void TfmSelfUpdate::closeEvent(QCloseEvent* event)
{
    // The proceed callback still uses this window. The close request becomes a cancel, and
    // btUpdateClick closes the window when the callback returns.
    if (m_downloading) {
        m_modalResult = TModalResult::mrCancel;
        event->ignore();
        return;
    }
    // Closing the window without a button counts as "Later".
    if (m_modalResult == TModalResult::mrNone)
        m_modalResult = TModalResult::mrCancel;
    QDialog::closeEvent(event);
}

// Touches widgets, so it has to be called on the GUI thread. The bar appears with the first
// progress, not with the click.
void TfmSelfUpdate::ProgressStatus(int aPosition)
{
    if (ui->ProgressBar1->isHidden())
        ui->ProgressBar1->show();
    if (ui->ProgressBar1->value() != aPosition)
        ui->ProgressBar1->setValue(aPosition);
    processEvents(false);
}

// Handles events before it answers, so a waiting click on "Later" counts at once; within 50 ms of
// the last round it is seen at a later question.
bool TfmSelfUpdate::CheckForCancel()
{
    processEvents(false);
    return m_modalResult == TModalResult::mrCancel;
}

// mrAbort is set after the events, so a cancel handled in that round does not replace it.
void TfmSelfUpdate::Failure()
{
    processEvents(false);
    m_modalResult = TModalResult::mrAbort;
}

bool TfmSelfUpdate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != ui->www)
        return QDialog::eventFilter(watched, event);
    // Without a link target the label's text itself is taken as the address.
    const auto open = [this] {
        OpenInBrowser((m_linkTarget.isEmpty() ? ui->www->text() : m_linkTarget).toStdString());
    };
    switch (event->type()) {
    // Bold while the pointer is over the link; these events still go on to the base class, unlike
    // a click or key that opened the page.
    case QEvent::Enter:
    case QEvent::Leave: {
        QFont font = ui->www->font();
        font.setBold(event->type() == QEvent::Enter);
        ui->www->setFont(font);
        break;
    }
    case QEvent::MouseButtonRelease: open(); return true;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            open();
            return true;
        }
        break;
    }
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

namespace {

// The version file is fetched on a worker thread; a busy window with Cancel
// appears when the server takes its time.
bool fetchInBackground(QWidget* parent, const std::string& url, const HttpTimeouts& timeouts, std::string& body,
    std::string& reason, bool& cancelled)
{
    const MainTaskTexts texts = MainTaskTexts::Current();
    // The task writes ok, body and reason through references, so RunInBackground must not return
    // before the task has ended.
    bool ok = false;
    const bool finished =
        RunInBackground(parent, {qs(texts.Checking), qs(texts.Cancel), true}, [&](TaskProgress& progress) {
            HttpControl control;
            control.keepGoing = [&progress] { return !progress.Cancelled(); };
            ok = HttpGetText(url, body, timeouts, control);
            reason = control.reason;
        });
    // A text that arrived although the person pressed Cancel still counts as not fetched.
    cancelled = !finished;
    return ok && finished;
}

// What the check came to, in the window's words; nothing for what the person
// chose (declining the offer, stopping the check).
void tellOutcome(QWidget* parent, const TSelfUpdater& updater, std::uint16_t result, const std::string& downloadPage)
{
    const MainTaskTexts texts = MainTaskTexts::Current();
    QtMessages messages(parent);
    switch (updater.Outcome()) {
    case TUpdateOutcome::Unreachable:
        messages.ShowMessage(WithValue(texts.Unreachable, updater.OutcomeReason()), {}, MessageIcon::Warning);
        break;
    case TUpdateOutcome::UpToDate:
        messages.ShowMessage(texts.UpToDate, texts.NoNewerVersion, MessageIcon::Information);
        break;
    case TUpdateOutcome::SignatureRefused: messages.ShowMessage(texts.SignatureRefused, {}, MessageIcon::Error); break;
    case TUpdateOutcome::PackageUnreadable:
        messages.ShowMessage(texts.PackageUnreadable, {}, MessageIcon::Error);
        break;
    case TUpdateOutcome::DownloadCancelled:
        messages.ShowMessage(texts.DownloadCancelled, {}, MessageIcon::Information);
        break;
    case TUpdateOutcome::InstallCannotStart:
        messages.ShowMessage(WithValue(texts.CannotInstall, updater.OutcomeReason()),
            WithValue(texts.UpdateInstead, downloadPage), MessageIcon::Warning);
        break;
    case TUpdateOutcome::DownloadFailed: messages.ShowMessage(texts.NotAvailable, {}, MessageIcon::Information); break;
    case TUpdateOutcome::None:
    case TUpdateOutcome::CheckCancelled:
    case TUpdateOutcome::Declined:
    case TUpdateOutcome::Started:
        // In this group only a result of kUpdateFailed gets a message, so declining or stopping
        // stays silent.
        if (result == kUpdateFailed)
            messages.ShowMessage(texts.NotAvailable, {}, MessageIcon::Information);
        break;
    }
}

} // namespace

std::uint16_t CheckForUpdatesNow(QWidget* parent, const UpdateCheckOptions& options)
{
    const TMyApp& app = MyApp();
    // Copied into the callbacks by value, so they do not depend on this function's variables.
    const std::string downloadPage = app.DownloadWebURL;
    const bool replace = options.replaceProgram;
    // Called with the offer; the TModalResult of the window goes back to the updater.
    TSelfUpdater updater([parent, replace, downloadPage](const std::string& aVersion, const std::string& Description,
                             const TUpdateProceedProc& aProceedProc, const std::string& ProductURLLabel,
                             const std::string& ProductURL) {
        if (replace)
            return TfmSelfUpdate::ShowUpdate(aVersion, Description, aProceedProc, ProductURLLabel, ProductURL, parent);
        // A program installed by a package manager is updated by it: "Update
        // Now" shows where the new version is.
        const TUpdateProceedProc openDownloadPage = [downloadPage](
                                                        TUpdateProgressProc, TUpdateCancelProc, TUpdateFailureProc) {
            // The progress, cancel and failure handlers are not needed here; returning true closes
            // the window with mrOk.
            OpenInBrowser(downloadPage);
            return true;
        };
        return TfmSelfUpdate::ShowUpdate(aVersion, Description, openDownloadPage, ProductURLLabel, ProductURL, parent);
    });
    // Options left empty are not passed on, so the updater keeps its own defaults.
    if (!options.tempFolder.empty())
        updater.setTempFolder(options.tempFolder);
    if (!options.publicKey.empty())
        updater.setPublicKey(options.publicKey);
    if (options.downloadTimeouts)
        updater.setDownloadTimeouts(*options.downloadTimeouts);
    if (options.versionTimeouts)
        updater.setVersionTimeouts(*options.versionTimeouts);
    // The main window stores its settings when the message loop ends.
    updater.setTerminateProc(options.terminate ? options.terminate : [] { QCoreApplication::exit(0); });
    // The install step (the package's check, pkexec and the person's consent)
    // runs on a worker while the update window goes on.
    updater.setInstallProc([parent](const std::function<void()>& install) {
        // Looked up when the install begins, since the update window does not exist yet when this
        // callback is set.
        QWidget* over = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent;
        RunInBackground(
            over, {qs(MainTaskTexts::Current().Installing), QString(), true}, [&install](TaskProgress&) { install(); });
    });
    // The package's download runs on a worker while the update window shows
    // its progress and takes Cancel.
    updater.setDownloadProc([](const std::function<void()>& fetch, const std::function<void()>& tick) {
        // fetch runs on the worker and tick on this thread every 20 ms, so progress reaches the
        // window's widgets from the GUI thread. The local loop holds the caller here until the
        // worker is done.
        QEventLoop loop;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &loop, [&tick] { tick(); });
        ticker.start(20);
        std::exception_ptr failure;
        std::thread worker([&] {
            // An exception that left the thread's function would end the program; it is carried
            // over and thrown again after the join.
            try {
                fetch();
            } catch (...) {
                failure = std::current_exception();
            }
            // Queued on purpose: a quit called directly before exec has begun would be lost, and
            // the loop would then never end.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        // Joined before failure is read, so the worker has finished writing it.
        worker.join();
        ticker.stop();
        tick(); // the last progress
        if (failure)
            std::rethrow_exception(failure);
    });
    updater.setFetchVersionProc(
        [parent](const std::string& url, const HttpTimeouts& timeouts, std::string& body, std::string& reason,
            bool& cancelled) { return fetchInBackground(parent, url, timeouts, body, reason, cancelled); });

    // DoUpdate uses the callbacks set above, so they all have to be in place by now.
    const std::uint16_t result = updater.DoUpdate(app.Version, app.VersionURL, app.DownloadURL,
        SetupParameters(ProgramFile()), app.SetupFileName, app.DownloadWebURL);
    tellOutcome(parent, updater, result, downloadPage);
    return result;
}

} // namespace ledgerlift
