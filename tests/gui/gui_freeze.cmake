# The window's long tasks under the ping timer: the PDF report on a worker.
ll_test(gui_freeze_tests
  SOURCES
    gui_fixture.cpp
    ping_monitor.cpp
    report_freeze_test.cpp
  DEPENDS ll_gui Qt6::Test
  LABELS gui
)
