# The replay driver itself: it fails on no input and on a path that is not
# there, and runs the inputs in the order of their paths.
if(NOT LEDGERLIFT_FUZZ AND TARGET fuzz_amount_replay)
  set(_ll_replay_dir ${CMAKE_CURRENT_BINARY_DIR}/replay_check)
  file(MAKE_DIRECTORY ${_ll_replay_dir}/empty)
  foreach(_ll_name IN ITEMS c b/2 a b/1)
    file(WRITE ${_ll_replay_dir}/ordered/${_ll_name} "1")
  endforeach()
  add_test(NAME fuzz_replay_fails_without_input COMMAND fuzz_amount_replay ${_ll_replay_dir}/empty)
  add_test(NAME fuzz_replay_fails_on_a_missing_path
           COMMAND fuzz_amount_replay ${_ll_replay_dir}/ordered ${_ll_replay_dir}/missing)
  set_tests_properties(fuzz_replay_fails_without_input fuzz_replay_fails_on_a_missing_path
                       PROPERTIES WILL_FAIL TRUE LABELS core)
  add_test(NAME fuzz_replay_runs_inputs_in_path_order COMMAND fuzz_amount_replay -v ${_ll_replay_dir}/ordered)
  set_tests_properties(fuzz_replay_runs_inputs_in_path_order PROPERTIES LABELS core
    PASS_REGULAR_EXPRESSION "ordered/a\n[^\n]*ordered/b/1\n[^\n]*ordered/b/2\n[^\n]*ordered/c\nreplayed 4 inputs")
endif()
