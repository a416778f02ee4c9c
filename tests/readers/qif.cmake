ll_test(qif_tests
  SOURCES
    qif_parser_test.cpp
    qif_corpus_test.cpp
  DEPENDS ll_readers
  TSAN_FILTER "QifReader.ReadingInParts*:QifReader.ReadingInTwoParts*"
)
