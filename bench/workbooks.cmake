ll_bench(bench_workbooks SOURCES bench_workbooks.cpp DEPENDS ll_export)
