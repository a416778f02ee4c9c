# The signing tool, run as the maker runs it, against the updater's checks.
ll_test(update_package_tests SOURCES update_package_test.cpp DEPENDS ll_online)
add_dependencies(update_package_tests ledgerlift-sign)
target_compile_definitions(update_package_tests PRIVATE LL_SIGN_TOOL="$<TARGET_FILE:ledgerlift-sign>")
