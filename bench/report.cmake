if(TARGET ll_report)
  ll_bench(bench_report SOURCES bench_report.cpp DEPENDS ll_report)
endif()
