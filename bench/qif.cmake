ll_bench(bench_qif SOURCES bench_qif.cpp qif_generator.cpp DEPENDS ll_readers)
ll_bench(bench_dates SOURCES bench_dates.cpp DEPENDS ll_model)
