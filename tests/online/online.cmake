# Test archives and the test HTTP server are made by Debian's Python.
find_program(LL_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT LL_PYTHON3)
  find_program(LL_PYTHON3 NAMES python3 REQUIRED)
endif()

ll_test(zip_archive_tests SOURCES zip_archive_test.cpp DEPENDS ll_online)
target_compile_definitions(zip_archive_tests PRIVATE LL_PYTHON3="${LL_PYTHON3}")

# Network tests talk only to a server on 127.0.0.1 that each test starts itself.
ll_test(online_tests
  SOURCES
    online_test_support.cpp
    http_client_test.cpp
    self_updater_test.cpp
    app_identity_test.cpp
  DEPENDS ll_online PkgConfig::SODIUM
)
target_compile_definitions(online_tests PRIVATE LL_PYTHON3="${LL_PYTHON3}")

# Threads that post in the background: also run under ThreadSanitizer.
ll_test(background_post_tests
  SOURCES
    online_test_support.cpp
    background_post_test.cpp
  DEPENDS ll_online
  TSAN_FILTER "BackgroundPosts.*"
)
target_compile_definitions(background_post_tests PRIVATE LL_PYTHON3="${LL_PYTHON3}")
