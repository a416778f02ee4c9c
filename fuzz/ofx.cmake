ll_fuzz(ofx SOURCES fuzz_ofx.cpp DEPENDS ll_readers)
