ll_test(json_writer_tests SOURCES json_writer_test.cpp DEPENDS ll_export TSAN_FILTER "JsonLines.*")
