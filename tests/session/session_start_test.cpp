// The shared start with settings files that the program may only read, or
// cannot read at all.
#include "session/session_start.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "online/app_identity.h"
#include "online/background_post.h"
#include "settings/settings_helper.h"
#include "test_support.h"

using namespace ledgerlift;
namespace fs = std::filesystem;

namespace {

struct Message {
    std::string text;
    std::string detail;
    MessageIcon icon;
};

class RecordingMessages : public IMessageSink {
public:
    void ShowMessage(const std::string& text, const std::string& detail, MessageIcon icon) override
    {
        messages.push_back({text, detail, icon});
    }
    std::vector<Message> messages;
};

// A listening socket on 127.0.0.1 that no one accepts on: a connection made
// to it waits in its queue, where the test can see it.
class Listener {
public:
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(m_fd, 4) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("no listening socket");
        m_port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(m_fd); }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    bool connected() const
    {
        const int client = ::accept(m_fd, nullptr, nullptr);
        if (client < 0)
            return false;
        ::close(client);
        return true;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// The stores go back to unassigned after each test.
struct ReleaseStores {
    ~ReleaseStores()
    {
        AppStorage().AssignFile("");
        CompanyStorage().AssignFile("");
    }
};

} // namespace

TEST(StartSession, AConfigFileIsReadAndNeverWritten)
{
    ReleaseStores release;
    Listener notifyHost;
    test::TempDir base;
    test::TempDir elsewhere;
    const fs::path config = elsewhere / "conversion.ini";
    const std::string text =
        "[main]\nDateFormat=yyyy-mm-dd\nfixreferences=1\nInstallNotifyURL=" + notifyHost.url("/notify") + "\n";
    test::WriteAll(config, text);
    struct stat before { };
    ASSERT_EQ(::stat(config.c_str(), &before), 0);

    TMainOptions options;
    RecordingMessages messages;
    StartSession(options, SessionViews{nullptr, nullptr, &messages}, base.path().string(), config.string());

    EXPECT_EQ(AppStorage().FileName(), config.string());
    EXPECT_TRUE(AppStorage().IsReadOnly());
    EXPECT_EQ(options.CurrentDateFormat, "yyyy-mm-dd");
    EXPECT_TRUE(options.FixReferences);
    EXPECT_TRUE(messages.messages.empty());
    // No first-run step: no marker, no notification.
    EXPECT_FALSE(notifyHost.connected());
    // Nor does a later write of the run reach the file.
    AppStorage().WriteString("language", "fr");
    AppStorage().Flush();
    EXPECT_EQ(test::ReadAll(config), text);
    struct stat after { };
    ASSERT_EQ(::stat(config.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path()), fs::directory_iterator()), 1);
    // The user's own file stays writable for the window.
    EXPECT_FALSE(CompanyStorage().IsReadOnly());
}

// The install notice goes out on the window's first start only, never from a
// quiet conversion, and not when the setting or the build turns it off.
TEST(StartSession, TheInstallNoticeGoesOnlyWhereItIsWanted)
{
    struct Case {
        const char* name;
        FirstRunStep step;
        std::string settings;
        bool sent;
    };
    const Case cases[] = {
        {"the window's first start", FirstRunStep::Run, "", InstallNoticeBuilt()},
        {"a quiet conversion", FirstRunStep::Skip, "", false},
        {"SendInstallNotice off", FirstRunStep::Run, "SendInstallNotice=0\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReleaseStores release;
        Listener notifyHost;
        test::TempDir base;
        fs::create_directories(base / "Mirelda");
        test::WriteAll(base / "Mirelda" / "Ledgerlift.ini",
            "[main]\nInstallNotifyURL=" + notifyHost.url("/notify") + "\n" + c.settings);
        TMainOptions options;
        RecordingMessages messages;
        StartSession(options, SessionViews{nullptr, nullptr, &messages}, base.path().string(), {}, c.step);
        EXPECT_EQ(AppStorage().ReadString("installed", "").empty(), !c.sent);
        if (c.sent) {
            bool connected = false;
            for (int i = 0; i < 500 && !connected; ++i) {
                connected = notifyHost.connected();
                if (!connected)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_TRUE(connected);
        } else {
            EXPECT_EQ(ProgramPosts().Running(), 0);
            EXPECT_FALSE(notifyHost.connected());
        }
        ProgramPosts().Finish(200);
    }
}

TEST(StartSession, ASettingsFileThatCannotBeReadIsReportedAndLeftAlone)
{
    ReleaseStores release;
    test::TempDir base;
    const fs::path fifo = base / "Ledgerlift.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    TMainOptions options;
    RecordingMessages messages;
    // A start that blocks on the FIFO ends the test here rather than stalling it.
    ::alarm(30);
    StartSession(options, SessionViews{nullptr, nullptr, &messages}, base.path().string());
    ::alarm(0);

    EXPECT_EQ(AppStorage().FileName(), fifo.string());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "The settings file cannot be read, the defaults are used instead");
    EXPECT_EQ(messages.messages[0].detail, fifo.string() + " (not a regular file)");
    EXPECT_EQ(messages.messages[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(fs::is_fifo(fifo));
    TMainOptions defaults;
    defaults.Restore(TStorage());
    EXPECT_EQ(options.CurrentDateFormat, defaults.CurrentDateFormat);
}
