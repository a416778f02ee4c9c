ll_test(dispatch_tests
  SOURCES
    parser_helper_test.cpp
    notes_test.cpp
    ${PROJECT_SOURCE_DIR}/bench/statement_generator.cpp
    ${PROJECT_SOURCE_DIR}/bench/qif_generator.cpp
  DEPENDS ll_readers
)
target_include_directories(dispatch_tests PRIVATE ${PROJECT_SOURCE_DIR}/bench)
