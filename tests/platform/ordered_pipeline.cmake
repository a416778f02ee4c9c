ll_test(ordered_pipeline_tests SOURCES ordered_pipeline_test.cpp DEPENDS ll_platform TSAN_FILTER "*")
