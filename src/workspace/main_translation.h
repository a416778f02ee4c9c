// The texts of the main window and the load progress that live outside any
// widget (column captions, messages), translated through the translator like a
// window. The desktop window hands the ids it does not show itself to
// TMainWindowTexts; the quiet conversion, which has no window, registers these
// objects directly so its messages come in the user's language too.
#pragma once

#include "i18n/translator.h"

namespace ledgerlift {

class TMainWindowTexts : public ITranslatable {
public:
    void Translate(std::uint16_t iKey, const std::string& value) override;
    std::string GetTranslateSectionName() const override { return "TfmMain"; }
    void PostTranslate() override { }
};

class TImportLoadingTexts : public ITranslatable {
public:
    void Translate(std::uint16_t iKey, const std::string& value) override;
    std::string GetTranslateSectionName() const override { return "TfmImportLoading"; }
    void PostTranslate() override { }
};

// Restores the language stored in the application settings the way the main
// window does at start: the translator learns the application name, takes the
// stored language, and looks in the per-user language folder first.
void RestoreLanguage();

} // namespace ledgerlift
