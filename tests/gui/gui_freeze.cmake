# The window never waits: the PDF report and the print preview on a worker
# under the ping timer, the first start against a notice server that stalls.
ll_test(gui_freeze_tests
  SOURCES
    gui_fixture.cpp
    ping_monitor.cpp
    report_freeze_test.cpp
    first_start_test.cpp
  DEPENDS ll_gui Qt6::Test
  LABELS gui
)

# Not a test: photographs the busy and progress windows on a real display (see
# its header).
add_executable(gui_freeze_screens EXCLUDE_FROM_ALL screens_freeze.cpp)
target_link_libraries(gui_freeze_screens PRIVATE ll_gui ll_testsupport ll_warnings ll_sanitize)
