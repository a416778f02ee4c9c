// A Qt application on the offscreen platform for every window test, dialogs
// that never wait for a person, a settings folder of the test's own, and small
// statement files.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui/form_main.h"
#include "gui/qt_views.h"
#include "test_support.h"

namespace ledgerlift::test {

// One statement: (date yyyymmdd, amount, payee) per transaction.
struct Txn {
    const char* date;
    double amount;
    const char* payee;
};
std::string OfxStatement(const std::vector<Txn>& transactions, const std::string& account = "123456");

class GuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A window on this test's settings folder; its first idle moment has passed.
    std::unique_ptr<TfmMain> OpenWindow(std::vector<std::string> args = {});
    std::string WriteFile(const std::string& name, const std::string& bytes);
    std::string Cell(TfmMain& window, int row, const std::string& caption);
    int Column(TfmMain& window, const std::string& caption);

    std::unique_ptr<TempDir> m_dir;
    std::string m_settings;
};

} // namespace ledgerlift::test
