ll_test(record_memory_tests
  SOURCES
    record_memory_test.cpp
  DEPENDS ll_model
)
