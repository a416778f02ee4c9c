ll_test(ofx_tests
  SOURCES
    ofx_lexer_test.cpp
    ofx_parser_test.cpp
    ofx_corpus_test.cpp
  DEPENDS ll_readers
  TSAN_FILTER "OfxReader.ReadingInParts*:OfxReader.ReadingInTwoParts*"
)
