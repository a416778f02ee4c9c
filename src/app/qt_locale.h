// Locale facts of the desktop, read through Qt (which carries its own locale
// data, so they are right even where the system has no compiled locales).
#pragma once

#include "platform/locale_facts.h"

namespace ledgerlift {

LocaleFacts LocaleFactsFromSystem();

} // namespace ledgerlift
