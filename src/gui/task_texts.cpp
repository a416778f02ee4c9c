/*
 * Fills the texts of a MainTaskTexts object through the translator and puts values into their "%s"
 * places.
 */
#include "gui/task_texts.h"

namespace ledgerlift {

MainTaskTexts MainTaskTexts::Current()
{
    MainTaskTexts texts;
    Translator().Translate(&texts);
    Translator().RemoveForm(&texts);
    return texts;
}

void MainTaskTexts::Translate(std::uint16_t iKey, const std::string& value)
{
    // The order decides the key: entry i takes 10500 + i, so 10502 sets Unreachable. Keys not
    // handled below change nothing.
    std::string* const texts[] = {&Checking, &Cancel, &Unreachable, &NoNewerVersion, &SignatureRefused,
        &PackageUnreadable, &DownloadCancelled, &CannotInstall, &UpdateInstead, &WritingPdf, &PreparingPages,
        &PdfCancelled, &PrintCancelled, &Installing};
    if (iKey == 10045)
        UpToDate = value;
    else if (iKey == 10047)
        NotAvailable = value;
    else if (iKey >= 10500 && iKey < 10500 + std::size(texts))
        *texts[iKey - 10500] = value;
}

std::string WithValue(const std::string& text, const std::string& value)
{
    std::string out = text;
    const std::size_t at = out.find("%s");
    // A text without "%s" comes back unchanged and the value is not shown.
    if (at != std::string::npos)
        out.replace(at, 2, value);
    return out;
}

} // namespace ledgerlift
