ll_bench(bench_ofx SOURCES bench_ofx.cpp statement_generator.cpp DEPENDS ll_readers)
