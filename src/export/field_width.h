// The fixed-width fields of the XLS file's records and compound-document
// headers. A value is narrowed to its field only after a check: one that does
// not fit fails the save instead of wrapping into a damaged file.
#pragma once

#include <utility>

#include "export/workbook.h"
#include "platform/error.h"

namespace ledgerlift {

template <typename Field, typename Value> Field FieldValue(Value value)
{
    if (!std::in_range<Field>(value))
        throw LedgerliftError(ErrorKind::CannotSave, kCannotSaveMessage, "a value does not fit its field in the file");
    return static_cast<Field>(value);
}

} // namespace ledgerlift
