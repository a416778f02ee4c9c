ll_fuzz(qif SOURCES fuzz_qif.cpp DEPENDS ll_readers)
ll_fuzz(convert_date SOURCES fuzz_convert_date.cpp DEPENDS ll_model)
ll_fuzz(two_parts SOURCES fuzz_two_parts.cpp DEPENDS ll_readers)
