# The update window and the translation editor on the offscreen platform,
# against the test HTTP server on 127.0.0.1 (tests/online/test_server.py).
ll_test(gui_online_tests
  SOURCES
    gui_fixture.cpp
    self_update_test.cpp
    self_translate_test.cpp
    update_freeze_test.cpp
    ping_monitor.cpp
    ${PROJECT_SOURCE_DIR}/tests/online/online_test_support.cpp
  DEPENDS ll_gui Qt6::Test
  LABELS gui
)
target_include_directories(gui_online_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/online)
target_compile_definitions(gui_online_tests PRIVATE LL_PYTHON3="${LL_PYTHON3}")

# Not a test: photographs the two windows on a real display (see its header).
add_executable(gui_online_screens EXCLUDE_FROM_ALL screens_online.cpp)
target_link_libraries(gui_online_screens PRIVATE ll_gui ll_warnings ll_sanitize)
