ll_test(records_tests
  SOURCES
    records_test.cpp
  DEPENDS ll_model
)
