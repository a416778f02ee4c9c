# The window's title and status texts, recent files, search, context menu and
# sorting from the menu, on Qt's offscreen platform.
ll_test(desktop_tests
  SOURCES
    gui_fixture.cpp
    desktop_test.cpp
  DEPENDS ll_gui Qt6::Test
  LABELS gui
)

# Not a test: photographs the window on a real display (see its header).
add_executable(desktop_screens EXCLUDE_FROM_ALL screens_desktop.cpp)
target_link_libraries(desktop_screens PRIVATE ll_gui ll_warnings ll_sanitize)

# Transactions an earlier load already held, in the window.
ll_test(duplicates_window_tests
  SOURCES
    gui_fixture.cpp
    duplicates_window_test.cpp
  DEPENDS ll_gui Qt6::Test
  LABELS gui
)
