ll_fuzz(conversion SOURCES fuzz_conversion.cpp DEPENDS ll_export)
