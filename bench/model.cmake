ll_bench(bench_recognisers SOURCES bench_recognisers.cpp DEPENDS ll_model)
