ll_test(translator_tests
  SOURCES
    translator_test.cpp
    builtin_languages_test.cpp
  DEPENDS ll_i18n
)
