// The load-progress window: "Loaded so far: N" and a Cancel button, shown
// while a long file loads. Cancel and closing the window both ask the reader
// to stop. The host hands the window to the workspace's progress rules and
// lets Qt handle its events on their ticks.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "i18n/translator.h"
#include "workspace/import_loading.h"

namespace Ui {
class TfmImportLoading;
}

namespace ledgerlift {

class TfmImportLoadingWindow : public QDialog, public ITranslatable {
    Q_OBJECT
public:
    explicit TfmImportLoadingWindow(QWidget* parent = nullptr);
    ~TfmImportLoadingWindow() override;

    bool Stopped() const { return m_stop; }
    void SetProgressText(const QString& text);
    QString ProgressText() const;

    void Translate(std::uint16_t iKey, const std::string& value) override;
    std::string GetTranslateSectionName() const override { return "TfmImportLoading"; }
    void PostTranslate() override { }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    std::unique_ptr<Ui::TfmImportLoading> ui;
    bool m_stop = false;
};

// Shows the progress window over the main window and handles Qt's events on
// the workspace's ticks. cancelAll makes every load stop (the main window is
// closing).
class GuiLoadProgressHost : public ILoadProgressHost {
public:
    explicit GuiLoadProgressHost(QWidget* owner) : m_owner(owner) { }
    std::unique_ptr<ILoadProgressWindow> CreateProgressWindow() override;
    void ProcessMessages() override;

    void SetCancelAll(bool cancel) { m_cancelAll = cancel; }
    bool CancelAll() const { return m_cancelAll; }
    // The window shown now, if any (for tests and screenshots).
    TfmImportLoadingWindow* CurrentWindow() const { return m_current; }
    // Runs on every event tick of a load (tests use it to act mid-load).
    std::function<void()> onEvents;

private:
    friend class ProgressWindowHandle;
    QWidget* m_owner;
    bool m_cancelAll = false;
    TfmImportLoadingWindow* m_current = nullptr;
};

} // namespace ledgerlift
