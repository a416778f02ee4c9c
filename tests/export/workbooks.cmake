# Workbook writers, read back by xlrd and openpyxl (Debian's python3-xlrd and
# python3-openpyxl, run by /usr/bin/python3).
ll_test(workbook_tests
  SOURCES
    workbook_test.cpp
  DEPENDS ll_export
  TSAN_FILTER "XlsxWorkbook.Chunks*:XlsxWorkbook.AFailure*"
)
ll_test(workbook_export_tests SOURCES workbook_export_test.cpp DEPENDS ll_export)
