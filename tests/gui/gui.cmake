# The desktop window on Qt's offscreen platform: no display needed.
ll_test(gui_tests
  SOURCES
    gui_fixture.cpp
    main_window_test.cpp
    settings_window_test.cpp
    journal_window_test.cpp
    output_choices_test.cpp
    sections_test.cpp
    views_test.cpp
    about_test.cpp
  DEPENDS ll_gui Qt6::Test
  LABELS gui
)
