# Linked with the settings library too, as the program is, so that two
# definitions of one helper would show.
ll_test(text_trim_tests SOURCES text_trim_test.cpp DEPENDS ll_platform ll_settings)
