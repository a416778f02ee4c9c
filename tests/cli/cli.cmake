ll_test(cli_tests SOURCES cli_test.cpp DEPENDS ll_platform LABELS cli)
add_dependencies(cli_tests ledgerlift)
target_compile_definitions(cli_tests PRIVATE LEDGERLIFT_EXE="$<TARGET_FILE:ledgerlift>")
