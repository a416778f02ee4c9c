ll_fuzz(number_format SOURCES fuzz_number_format.cpp DEPENDS ll_model)
ll_fuzz(date_format SOURCES fuzz_date_format.cpp DEPENDS ll_model)
