add_executable(make_statement make_statement.cpp statement_generator.cpp qif_generator.cpp)
target_link_libraries(make_statement PRIVATE ll_warnings)
# The load and write phases of a conversion, with the parallel paths on or off.
add_executable(convert_files convert_files.cpp)
target_link_libraries(convert_files PRIVATE ll_export ll_workspace ll_warnings)
# The floor: the file read and scanned once with memchr.
add_executable(scan_floor scan_floor.cpp)
target_link_libraries(scan_floor PRIVATE ll_platform ll_warnings)
# Times a command from its start to its end (wall, CPU, peak memory).
add_executable(time_command time_command.cpp)
target_link_libraries(time_command PRIVATE ll_warnings)
# The share of finding duplicates in the conversion of two overlapping downloads.
add_executable(bench_duplicates bench_duplicates.cpp statement_generator.cpp)
target_link_libraries(bench_duplicates PRIVATE ll_export ll_workspace ll_warnings)
