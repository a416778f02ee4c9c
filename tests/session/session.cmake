ll_test(session_tests SOURCES session_start_test.cpp DEPENDS ll_session)
