// The update window and the "Check For Updates..." command: the offer of a
// newer version with its description and the download page, and the download
// with its progress, which "Later" stops. During the download the window lets
// Qt handle its events every 50 ms, from the download's progress and from its
// waits while no data arrive.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "i18n/translator.h"
#include "online/self_updater.h"

class QLabel;

namespace Ui {
class TfmSelfUpdate;
}

namespace ledgerlift {

class TfmSelfUpdate : public QDialog, public ITranslatable {
    Q_OBJECT
public:
    explicit TfmSelfUpdate(QWidget* parent = nullptr);
    ~TfmSelfUpdate() override;

    // Shows the offer modally and returns how the window closed.
    static TModalResult ShowUpdate(const std::string& aVersion, const std::string& Description,
        const TUpdateProceedProc& aProceedProc, const std::string& ProductURLLabel, const std::string& ProductURL,
        QWidget* parent = nullptr);

    // The handlers given to the proceed callback.
    void ProgressStatus(int aPosition);
    bool CheckForCancel();
    void Failure();

    Ui::TfmSelfUpdate& Form() { return *ui; }
    QString LinkTarget() const { return m_linkTarget; }

    // Tests and screenshots: runs each time an update window has been shown,
    // inside its modal loop.
    static void SetShownHook(std::function<void(TfmSelfUpdate&)> hook);

    // ITranslatable
    void Translate(std::uint16_t iKey, const std::string& value) override;
    std::string GetTranslateSectionName() const override { return "TfmSelfUpdate"; }
    void PostTranslate() override { }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void btUpdateClick();
    void btLaterClick();
    // Lets Qt handle pending events, at most every 50 ms unless forced.
    void processEvents(bool force);
    void showVersion();
    void closeWithResult();
    // A fixed size that holds the texts shown now.
    void fitSize();

    std::unique_ptr<Ui::TfmSelfUpdate> ui;
    TUpdateProceedProc FProceedProc;
    TModalResult m_modalResult = TModalResult::mrNone;
    bool m_downloading = false;
    QElapsedTimer m_sinceEvents;
    QString m_versionFormat = QStringLiteral("New version %s is available!");
    QString m_version;
    QString m_linkTarget;
};

// What a check may use instead of the defaults (tests).
struct UpdateCheckOptions {
    // False: "Update Now" opens the download page instead of replacing the program.
    bool replaceProgram = SelfUpdateReplacesProgram();
    std::string tempFolder; // empty: the system's temporary folder
    std::string publicKey; // empty: the "UpdatePublicKey" setting
    std::optional<HttpTimeouts> downloadTimeouts;
    std::optional<HttpTimeouts> versionTimeouts;
    // Asks the application to end after the new program was started; empty:
    // QCoreApplication::exit (the desktop stores the settings of the window
    // still open before the program ends).
    std::function<void()> terminate;
};

// The main window's "Check For Updates..." command: the check against the
// update host (on a worker thread, with a busy window and Cancel when it takes
// a moment), the offer, and a message for what came of it: the server not
// reached (and why), no newer version, a download cancelled, a package refused
// for its signature, an install that cannot start. Returns the updater's result.
std::uint16_t CheckForUpdatesNow(QWidget* parent = nullptr, const UpdateCheckOptions& options = UpdateCheckOptions{});

} // namespace ledgerlift
