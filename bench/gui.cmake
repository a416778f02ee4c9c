# The desktop window with a large statement, on the offscreen platform: load,
# sort, select all, pattern take-over, scrolling, peak memory.
if(TARGET ll_gui)
  add_executable(bench_gui bench_gui.cpp statement_generator.cpp)
  target_link_libraries(bench_gui PRIVATE ll_gui ll_warnings)
endif()
