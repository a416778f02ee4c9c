# What the window shows that needs no window: counted texts, recent files.
ll_test(desktop_core_tests
  SOURCES
    counts_and_recent_files_test.cpp
  DEPENDS ll_workspace
)
