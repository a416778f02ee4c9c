ll_test(format_patterns_tests
  SOURCES
    format_patterns_test.cpp
  DEPENDS ll_model
)
