ll_test(recogniser_tests
  SOURCES
    amount_helper_test.cpp
    match_helper_test.cpp
  DEPENDS ll_model
)
