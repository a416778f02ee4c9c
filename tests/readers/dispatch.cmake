ll_test(dispatch_tests
  SOURCES
    parser_helper_test.cpp
    notes_test.cpp
  DEPENDS ll_readers
)
