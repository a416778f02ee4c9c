# The update window and the translation editor on the offscreen platform,
# against the test HTTP server on 127.0.0.1 (tests/online/test_server.py).
ll_test(gui_online_tests
  SOURCES
    gui_fixture.cpp
    self_update_test.cpp
    self_translate_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/online/online_test_support.cpp
  DEPENDS ll_gui Qt6::Test
  LABELS gui
)
target_include_directories(gui_online_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/online)
target_compile_definitions(gui_online_tests PRIVATE LL_PYTHON3="${LL_PYTHON3}")
