ll_test(csv_value_tests SOURCES csv_values_test.cpp DEPENDS ll_export)
ll_test(csv_writer_tests SOURCES csv_writer_test.cpp DEPENDS ll_export TSAN_FILTER "CsvTest.*")
