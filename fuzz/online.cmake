ll_fuzz(zip SOURCES fuzz_zip.cpp DEPENDS ll_online)
