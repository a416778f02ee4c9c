ll_fuzz(zip SOURCES fuzz_zip.cpp DEPENDS ll_online)
ll_fuzz(version_info SOURCES fuzz_version_info.cpp DEPENDS ll_online)
