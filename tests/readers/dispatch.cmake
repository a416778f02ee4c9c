ll_test(dispatch_tests
  SOURCES
    parser_helper_test.cpp
  DEPENDS ll_readers
)
