ll_bench(bench_patterns SOURCES bench_patterns.cpp DEPENDS ll_model)
