# The Notes tab and the status bar's count of notes, offscreen.
ll_test(notes_view_tests
  SOURCES
    gui_fixture.cpp
    notes_view_test.cpp
  DEPENDS ll_gui Qt6::Test
  LABELS gui
)
