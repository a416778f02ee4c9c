ll_test(platform_tests
  SOURCES
    date_value_test.cpp
    text_file_test.cpp
    unicode_case_test.cpp
  DEPENDS ll_platform
  TSAN_FILTER "ReadTextDocument.*:SplitLines.*:SplitLinesJoiningFrom.*"
)
ll_test(atomic_file_tests SOURCES atomic_file_test.cpp DEPENDS ll_platform)
