// The main window's texts of its long tasks and of the update check, read from
// the language file's main-window section whenever they are shown, so they
// follow a change of language.
#pragma once

#include <cstdint>
#include <string>

#include "i18n/translator.h"

namespace ledgerlift {

class MainTaskTexts : public ITranslatable {
public:
    // Translated now into the current language.
    static MainTaskTexts Current();

    std::string UpToDate = "The application is up to date"; // 10045
    std::string NotAvailable = "Updates are not available at this moment"; // 10047
    std::string Checking = "Checking for updates..."; // 10500
    std::string Cancel = "Cancel"; // 10501
    std::string Unreachable = "The update server could not be reached (%s)"; // 10502
    std::string NoNewerVersion = "No newer version"; // 10503
    std::string SignatureRefused =
        "The downloaded update failed its signature check: it was refused and deleted"; // 10504
    std::string PackageUnreadable = "The downloaded update cannot be read: it was deleted"; // 10505
    std::string DownloadCancelled = "The download of the update was cancelled: nothing was changed"; // 10506
    std::string CannotInstall = "The update cannot be installed (%s)"; // 10507
    std::string UpdateInstead =
        "To update, use your distribution's package manager or download the new version from %s"; // 10508
    std::string WritingPdf = "Writing the PDF file..."; // 10509
    std::string PreparingPages = "Preparing the pages..."; // 10510
    std::string PdfCancelled = "Cancelled: the PDF file was not written"; // 10511
    std::string PrintCancelled = "Cancelled: nothing was printed"; // 10512
    std::string Installing = "Installing the update..."; // 10513

    void Translate(std::uint16_t iKey, const std::string& value) override;
    std::string GetTranslateSectionName() const override { return "TfmMain"; }
    void PostTranslate() override { }
};

// text with its first "%s" replaced by value.
std::string WithValue(const std::string& text, const std::string& value);

} // namespace ledgerlift
