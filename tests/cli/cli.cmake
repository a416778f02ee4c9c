ll_test(cli_tests SOURCES cli_test.cpp DEPENDS ll_platform LABELS cli)
add_dependencies(cli_tests ledgerlift)
target_compile_definitions(cli_tests PRIVATE LEDGERLIFT_EXE="$<TARGET_FILE:ledgerlift>")

# The manual page renders without a single warning.
add_test(NAME manual_page_renders_cleanly
  COMMAND sh -c "out=$(groff -man -Tutf8 -ww \"$1\" 2>&1 >/dev/null); [ -z \"$out\" ] || { echo \"$out\"; exit 1; }"
          sh ${PROJECT_SOURCE_DIR}/docs/ledgerlift.1)
set_tests_properties(manual_page_renders_cleanly PROPERTIES LABELS cli)
