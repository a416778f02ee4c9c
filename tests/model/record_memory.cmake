# Its own program: preparing record memory tunes the process's allocator.
ll_test(record_memory_tests
  SOURCES
    record_memory_test.cpp
  DEPENDS ll_model
)
