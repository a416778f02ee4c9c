ll_test(settings_tests
  SOURCES
    settings_helper_test.cpp
    concurrent_writers_test.cpp
    special_files_test.cpp
  DEPENDS ll_settings
)
