// The shared start with settings files that the program may only read, or
// cannot read at all.
#include "session/session_start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// The stores go back to unassigned after each test.
struct ReleaseStores {
    ~ReleaseStores()
    {
        AppStorage().AssignFile("");
        CompanyStorage().AssignFile("");
    }
};

} // namespace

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
