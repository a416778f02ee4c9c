ll_test(workspace_tests
  SOURCES
    column_sets_test.cpp
    import_loading_test.cpp
    main_options_test.cpp
    presenter_test.cpp
  DEPENDS ll_workspace
)
