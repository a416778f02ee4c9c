// Dates read without a year take it from the year the reader starts in: the
// fuzz targets pin it once, so an input gives the same records any year.
#pragma once

#include "model/date_helper.h"

namespace ledgerlift {

inline void PinDatesOnce()
{
    static const bool pinned = [] {
        TDateHelper::ResetForTests(2017);
        return true;
    }();
    (void)pinned;
}

} // namespace ledgerlift
