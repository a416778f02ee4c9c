#include "workspace/import_loading.h"

#include <gtest/gtest.h>

#include "workspace/captions.h"

using namespace ledgerlift;

namespace {

struct FakeHost : ILoadProgressHost {
    struct Window : ILoadProgressWindow {
        FakeHost& host;
        explicit Window(FakeHost& h) : host(h) { ++host.windowsOpen; }
        ~Window() override { --host.windowsOpen; }
        void SetLabel(const std::string& text) override { host.labels.push_back(text); }
        bool StopRequested() const override { return host.stop; }
    };
    std::unique_ptr<ILoadProgressWindow> CreateProgressWindow() override
    {
        ++windowsMade;
        return std::make_unique<Window>(*this);
    }
    void ProcessMessages() override { ++processed; }

    int windowsOpen = 0, windowsMade = 0, processed = 0;
    bool stop = false;
    std::vector<std::string> labels;
};

struct LoadingTest : testing::Test {
    void SetUp() override
    {
        TfmImportLoading::SetHost(&host);
        TfmImportLoading::SetTickSource([this] { return now; });
    }
    void TearDown() override
    {
        TfmImportLoading::SetHost(nullptr);
        TfmImportLoading::SetTickSource(nullptr);
    }
    FakeHost host;
    std::uint32_t now = 0xFFFFFF00u; // close to wrapping around
};

} // namespace

TEST_F(LoadingTest, WindowOnlyForLongLoadsAndLabelAtMostOncePerSecond)
{
    EXPECT_TRUE(TfmImportLoading::Loading(0, 0));
    now += 500;
    EXPECT_TRUE(TfmImportLoading::Loading(1, 10));
    EXPECT_EQ(host.windowsMade, 0); // not more than 500 ms yet

    now += 1; // 501 ms, across the wrap-around of the tick counter
    EXPECT_TRUE(TfmImportLoading::Loading(1, 20));
    EXPECT_EQ(host.windowsOpen, 1);
    EXPECT_EQ(host.labels, (std::vector<std::string>{"Loaded so far: 20"}));

    now += 600; // checked again, but the label is less than a second old
    EXPECT_TRUE(TfmImportLoading::Loading(1, 30));
    EXPECT_EQ(host.labels.size(), 1u);

    now += 600; // 1200 ms since the label
    EXPECT_TRUE(TfmImportLoading::Loading(1, 40));
    EXPECT_EQ(host.labels.back(), "Loaded so far: 40");
    EXPECT_EQ(host.windowsMade, 1);

    EXPECT_TRUE(TfmImportLoading::Loading(2, 0));
    EXPECT_EQ(host.windowsOpen, 0);
    EXPECT_GT(host.processed, 0);
}

TEST_F(LoadingTest, CancelStopsAtTheNextCheck)
{
    TfmImportLoading::Loading(0, 0);
    now += 501;
    EXPECT_TRUE(TfmImportLoading::Loading(1, 1));
    host.stop = true;
    now += 100;
    EXPECT_TRUE(TfmImportLoading::Loading(1, 2)); // not checked within 500 ms
    now += 501;
    EXPECT_FALSE(TfmImportLoading::Loading(1, 3));
    TfmImportLoading::Loading(2, 0);
    EXPECT_EQ(host.windowsOpen, 0);
}

TEST(Loading, WithoutHostNeverStops)
{
    TfmImportLoading::SetHost(nullptr);
    std::uint32_t now = 0;
    TfmImportLoading::SetTickSource([&now] { return now; });
    TfmImportLoading::Loading(0, 0);
    now = 5000;
    EXPECT_TRUE(TfmImportLoading::Loading(1, 100));
    TfmImportLoading::SetTickSource(nullptr);
}

// Readers report several times per line; the host handles events at most once
// per event interval however often they report, and the views hear of new
// rows on the same ticks. The window keeps its own half-second clock.
TEST_F(LoadingTest, EventsAtMostOncePerInterval)
{
    int ticks = 0;
    const auto beforeEvents = [&] {
        ++ticks;
        EXPECT_EQ(ticks, host.processed + 1) << "rows are reported just before the events are handled";
    };
    TfmImportLoading::Loading(0, 0, beforeEvents);
    EXPECT_EQ(host.processed, 0);
    // Ten reports per millisecond for two seconds.
    for (int ms = 1; ms <= 2000; ++ms) {
        now += 1;
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE(TfmImportLoading::Loading(1, ms * 10 + i, beforeEvents));
    }
    TfmImportLoading::Loading(2, 0, beforeEvents);
    EXPECT_EQ(host.processed, 2000 / static_cast<int>(TfmImportLoading::kEventInterval));
    EXPECT_EQ(ticks, host.processed);
    // The window still came after half a second, its label once a second.
    EXPECT_EQ(host.windowsMade, 1);
    EXPECT_EQ(host.labels, (std::vector<std::string>{"Loaded so far: 5010", "Loaded so far: 15030"}));
}
