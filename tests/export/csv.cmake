ll_test(csv_value_tests SOURCES csv_values_test.cpp DEPENDS ll_export)
