# The account summary's chart of the balance over time and the money in and
# out per month, offscreen.
ll_test(balance_chart_tests
  SOURCES
    gui_fixture.cpp
    balance_chart_test.cpp
  DEPENDS ll_gui Qt6::Test
  LABELS gui
)

# Not a test: photographs the account summary on a real display (see its header).
add_executable(summary_screens EXCLUDE_FROM_ALL screens_summary.cpp)
target_link_libraries(summary_screens PRIVATE ll_gui ll_warnings ll_sanitize)
