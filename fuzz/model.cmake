ll_fuzz(amount SOURCES fuzz_amount.cpp DEPENDS ll_model)
ll_fuzz(match SOURCES fuzz_match.cpp DEPENDS ll_model)
