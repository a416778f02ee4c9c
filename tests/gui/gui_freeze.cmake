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
