// One QGuiApplication for a test program's whole run, on the offscreen
// platform so that the tests need no display. A test program registers it
// once:
//   [[maybe_unused]] const auto* const kQt =
//       ::testing::AddGlobalTestEnvironment(new OffscreenEnvironment("report_tests"));
#pragma once

#include <QGuiApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace ledgerlift::test {

class OffscreenEnvironment : public ::testing::Environment {
public:
    explicit OffscreenEnvironment(std::string programName) : m_name(std::move(programName)) { }

    void SetUp() override
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        m_argv[0] = m_name.data();
        m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    // The application keeps its arguments by reference for its lifetime.
    std::string m_name;
    int m_argc = 1;
    char* m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<QGuiApplication> m_app;
};

} // namespace ledgerlift::test
