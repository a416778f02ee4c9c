ll_test(date_tests
  SOURCES
    date_helper_test.cpp
  DEPENDS ll_model
)
