# The account summary's chart of the balance over time and the money in and
# out per month, offscreen.
ll_test(balance_chart_tests
  SOURCES
    gui_fixture.cpp
    balance_chart_test.cpp
  DEPENDS ll_gui Qt6::Test
  LABELS gui
)
