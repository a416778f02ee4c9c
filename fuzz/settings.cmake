ll_fuzz(ini SOURCES fuzz_ini.cpp DEPENDS ll_settings)
ll_fuzz(language_file SOURCES fuzz_language_file.cpp DEPENDS ll_i18n)
