# The main window's texts in every language and its keyboard and accessibility
# paths, on the offscreen platform.
ll_test(gui_access_tests
  SOURCES
    gui_fixture.cpp
    translations_test.cpp
    qt_texts_test.cpp
    accessibility_test.cpp
  DEPENDS ll_gui Qt6::Test
  LABELS gui
)
