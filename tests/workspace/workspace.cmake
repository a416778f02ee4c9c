ll_test(workspace_tests
  SOURCES
    column_sets_test.cpp
    duplicates_test.cpp
    import_loading_test.cpp
    main_options_test.cpp
    presenter_test.cpp
    summary_test.cpp
    undo_cancel_test.cpp
  DEPENDS ll_workspace
  TSAN_FILTER "PresenterTest.*:UndoCancelTest.*"
)

# A load of a million generated transactions: slow, so apart from the others.
ll_test(load_cost_tests
  SOURCES
    load_cost_test.cpp
    ${PROJECT_SOURCE_DIR}/bench/statement_generator.cpp
  DEPENDS ll_workspace
)
target_include_directories(load_cost_tests PRIVATE ${PROJECT_SOURCE_DIR}/bench)

# The parallel load and CSV paths against the sequential ones, on the corpus.
ll_test(parallel_conversion_tests
  SOURCES
    parallel_conversion_test.cpp
  DEPENDS ll_workspace ll_export
  TSAN_FILTER "*"
)
