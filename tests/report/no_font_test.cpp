// The report where fontconfig knows no font at all: its text is drawn with the
// faces the program carries, and a character that no face has is refused
// rather than drawn as a box.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPdfWriter>
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/locale_facts.h"
#include "report/report_renderer.h"
#include "report/report_template.h"
#include "report/transaction_printer.h"
#include "test_support.h"

using namespace ledgerlift;

namespace {

// Hides the system's fonts for the whole program by pointing fontconfig at a configuration of its
// own, then starts Qt. The variables must be set first, because Qt reads them when the application
// object is built.
class NoFontsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_dir = std::make_unique<test::TempDir>();
        // The configuration names a cache folder but no font folder, so fontconfig has no font to
        // list.
        test::WriteAll(*m_dir / "fonts.conf",
            "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" + (*m_dir / "cache").string() +
                "</cachedir></fontconfig>\n");
        ::setenv("FONTCONFIG_FILE", (*m_dir / "fonts.conf").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QGuiApplication takes argc by reference and goes on using argv, so both must outlive
        // SetUp; static storage sees to that.
        static int argc = 1;
        static char name[] = "report_no_font_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override
    {
        // The application goes first, while the folder with its configuration and cache still
        // exists.
        m_app.reset();
        m_dir.reset();
    }

private:
    std::unique_ptr<test::TempDir> m_dir;
    std::unique_ptr<QGuiApplication> m_app;
};

[[maybe_unused]] const auto* const kNoFonts = ::testing::AddGlobalTestEnvironment(new NoFontsEnvironment);

bool havePoppler()
{
    // The shell gives a nonzero status for a command it cannot find, so 0 from both means that
    // both tools run.
    return std::system("pdftotext -v >/dev/null 2>&1") == 0 && std::system("pdffonts -v >/dev/null 2>&1") == 0;
}

TReportDataset datasetWithPayee(const std::string& payee)
{
    TReportDataset dataset;
    TReportDataset::Values values;
    values.date = EncodeDate(2017, 3, 1);
    values.payee = payee;
    values.memo = "January pay";
    values.inflow = 1234.5;
    values.balance = 1234.5;
    values.fileName = "a.qif";
    dataset.Append(values);
    return dataset;
}

} // namespace

TEST(ReportWithoutFonts, TextIsDrawnAndEmbeddedWithTheCarriedFaces)
{
    if (!havePoppler())
        GTEST_SKIP() << "pdftotext/pdffonts (poppler-utils) not found; skipping";
    // If the system's fonts were visible, the checks below could pass without the carried faces,
    // so the test stops here.
    ASSERT_FALSE(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans"))) << "the system's fonts are seen";
    ScopedLocale pin(LocaleFacts::englishUS());
    test::TempDir dir;
    const auto pdf = dir / "r.pdf";
    WriteReportPdf(ReportTemplate::FromResource(kTransactionReport), datasetWithPayee("Café Müller Сбербанк"),
        pdf.string(), "", EncodeDate(2024, 5, 6));
    const std::string text = test::CommandOutput("pdftotext -layout '" + pdf.string() + "' -");
    for (const char* expected : {"Transactions", "a.qif", "Payee", "Balance", "2017-03-01", "Café Müller Сбербанк",
             "January pay", "1,234.50", "1 transaction(s)", "Page 1 of 1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // Both faces, the bold of the headings too, go into the file.
    const std::string fonts = test::CommandOutput("pdffonts '" + pdf.string() + "'");
    // The trailing space ends the font's name. Without it the search for "LiberationSans" would
    // also match "LiberationSans-Bold", and a missing regular face would go unnoticed.
    EXPECT_NE(fonts.find("LiberationSans-Bold "), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("LiberationSans "), std::string::npos) << fonts;
}

TEST(ReportWithoutFonts, ACharacterNoFontHasIsRefusedInAPdfAndShownInAPreview)
{
    test::TempDir dir;
    const auto pdf = dir / "r.pdf";
    // The old content shows afterwards whether the refused export touched the file.
    test::WriteAll(pdf, "old");
    const ReportTemplate report = ReportTemplate::FromResource(kTransactionReport);
    const TReportDataset dataset = datasetWithPayee("Bäckerei 東京");
    try {
        WriteReportPdf(report, dataset, pdf.string(), "", 0);
        ADD_FAILURE() << "no error";
    } catch (const LedgerliftError& e) {
        EXPECT_EQ(e.Kind(), ErrorKind::CannotSave);
        EXPECT_STREQ(e.what(), "Cannot save to this file");
        // The ä passes, so the first character without a glyph is 東, and the message names that
        // one alone, not 京 after it.
        EXPECT_EQ(e.Reason(), "no font has the character \"東\" (U+6771)");
    }
    EXPECT_EQ(test::ReadAll(pdf), "old");

    // The print preview paints inside Qt's event loop, where nothing may be
    // thrown: the person sees the box there.
    QPdfWriter preview(QString::fromStdString((dir / "preview.pdf").string()));
    // The page layout has to be set before painting begins, since the first page takes its size
    // from it.
    preview.setPageLayout(TemplatePageLayout(report));
    EXPECT_EQ(PaintReport(report, dataset, preview, 0), 1);
}
