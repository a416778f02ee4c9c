// The about box names every address the program may contact, from the
// settings in use.
#include <QLabel>

#include "gui/form_about.h"
#include "gui_fixture.h"
#include "online/app_identity.h"
#include "settings/settings_helper.h"

namespace ledgerlift::test {
namespace {

using AboutBox = GuiTest;

// Builds a fresh about box on each call and returns the text of its address label, so a test sees
// the settings as they stand at that moment. The test writes the settings file first, then opens
// the window, then reads the label, and reads it once more after a setting has changed.
QString AddressesShown()
{
    TfmAbout about("Ledgerlift", MyApp().Version, MyApp().ProductURL(), 2008, nullptr);
    const auto* label = about.findChild<QLabel*>(QStringLiteral("laAddresses"));
    return label ? label->text() : QString();
}

TEST_F(AboutBox, NamesTheAddressesItMayContact)
{
    test::WriteAll(m_settings + "/Mirelda/Ledgerlift.ini",
        "[main]\r\nInstallNotifyURL=http://127.0.0.1:9/installed\r\nWebSiteURL=http://maker.test\r\n"
        "UpdateHostURL=http://updates.test\r\n");
    const auto window = OpenWindow();
    const QString shown = AddressesShown();
    for (const char* address : {"http://updates.test/ledgerlift.inf", "http://updates.test/ledgerlift.zip",
             "http://maker.test/ledgerlift/lib/translate.php", "http://maker.test/ledgerlift/help",
             "http://maker.test/ledgerlift/download"})
        EXPECT_TRUE(shown.contains(QLatin1String(address))) << address << " in " << shown.toStdString();
    // The notice address has to appear exactly when InstallNoticeBuilt() is true, so a build
    // without the notice fails if it names the address.
    EXPECT_EQ(shown.contains(QLatin1String("http://127.0.0.1:9/installed")), InstallNoticeBuilt())
        << shown.toStdString();

    // Turned off in the settings, the notice is named as off.
    AppStorage().WriteString("SendInstallNotice", "0");
    // A new box is needed here, as shown still holds the text from before the change.
    EXPECT_FALSE(AddressesShown().contains(QLatin1String("http://127.0.0.1:9/installed")));
}

} // namespace
} // namespace ledgerlift::test
