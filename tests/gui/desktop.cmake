# The window's title and status texts, recent files, search, context menu and
# sorting from the menu, on Qt's offscreen platform.
ll_test(desktop_tests
  SOURCES
    gui_fixture.cpp
    desktop_test.cpp
  DEPENDS ll_gui Qt6::Test
  LABELS gui
)
