// The fixture of the update window's tests: a test HTTP server on 127.0.0.1
// serving the version file and a package signed with the test's own key, a
// temporary folder for the download, the update check's options, and a hook
// that records what the offered window shows.
#pragma once

#include <QProgressBar>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gui/form_self_update.h"
#include "gui_fixture.h"
#include "online/app_identity.h"
#include "online/shell_open.h"
#include "online/update_package.h"
#include "online_test_support.h"
#include "ui_form_self_update.h"

namespace ledgerlift::test {

namespace fs = std::filesystem;

// What the window showed when it opened.
struct Offer {
    bool shown = false;
    QString title, version, description, link, linkTarget;
    bool progressVisible = true;
};

class SelfUpdateTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        serverFolder = m_dir->path() / "site";
        tempFolder = (m_dir->path() / "tmp").string() + "/";
        fs::create_directories(serverFolder);
        fs::create_directories(tempFolder);
        server = std::make_unique<TestServer>(serverFolder);
        saved = MyApp();
        MyApp().VersionURL = server->url("/files/ledgerlift.inf");
        MyApp().DownloadURL = server->url("/files/ledgerlift.zip");
        MyApp().DownloadWebURL = "https://example.invalid/ledgerlift/download";
        keys = MakeSigningKeys();
        options.tempFolder = tempFolder;
        options.publicKey = keys.publicKeyHex;
        options.terminate = [this] { ++terminations; };
    }
    void TearDown() override
    {
        TfmSelfUpdate::SetShownHook(nullptr);
        MyApp().Version = saved.Version;
        MyApp().VersionURL = saved.VersionURL;
        MyApp().DownloadURL = saved.DownloadURL;
        MyApp().DownloadWebURL = saved.DownloadWebURL;
        server.reset();
        GuiTest::TearDown();
    }

    void versionFile(const std::string& text) { WriteAll(serverFolder / "ledgerlift.inf", text); }
    // A package with a program of the given size, signed with this test's key.
    void package(std::size_t programSize)
    {
        // Random bytes: the package is as large as the program.
        std::mt19937 random(7);
        std::string program(programSize, '\0');
        for (char& c : program)
            c = static_cast<char>(random() >> 24);
        const fs::path file = m_dir->path() / "new-program";
        WriteAll(file, program);
        MakeUpdatePackage(file.string(), keys.secretKeyHex, (serverFolder / "ledgerlift.zip").string());
    }

    // The window records what it shows, then runs the action (a press of
    // "Later" unless given).
    void onOffer(std::function<void(TfmSelfUpdate&)> action = nullptr)
    {
        offer = Offer{};
        TfmSelfUpdate::SetShownHook([this, action](TfmSelfUpdate& w) {
            Ui::TfmSelfUpdate& ui = w.Form();
            offer.shown = true;
            offer.title = w.windowTitle();
            offer.version = ui.laVersion->text();
            offer.description = ui.meDescription->toPlainText();
            offer.link = ui.www->text();
            offer.linkTarget = w.LinkTarget();
            offer.progressVisible = ui.ProgressBar1->isVisible();
            if (action)
                action(w);
            else
                ui.btLater->click();
        });
    }

    // Presses "Update Now" and records every position the progress bar takes.
    void pressUpdateRecordingProgress()
    {
        onOffer([this](TfmSelfUpdate& w) {
            QObject::connect(w.Form().ProgressBar1, &QProgressBar::valueChanged, &w,
                [this](int value) { progress.push_back(value); });
            w.Form().btUpdate->click();
        });
    }

    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const auto& m : Dialogs().messages)
            texts.push_back(m.text);
        return texts;
    }

    fs::path serverFolder;
    std::string tempFolder;
    std::unique_ptr<TestServer> server;
    TMyApp saved;
    SigningKeys keys;
    UpdateCheckOptions options;
    FakeSystem system;
    ScopedSystemServices useFake{system};
    Offer offer;
    std::vector<int> progress;
    int terminations = 0;
};

} // namespace ledgerlift::test
