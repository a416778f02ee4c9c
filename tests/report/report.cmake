# The report rendered to PDF and read back with poppler-utils (pdftotext,
# pdffonts); the tests skip when those are absent. They run on Qt's offscreen
# platform and need no display.
ll_test(report_tests SOURCES report_test.cpp DEPENDS ll_report LABELS report)
ll_test(report_preview_tests SOURCES preview_test.cpp DEPENDS ll_report_preview LABELS report)
ll_test(report_progress_tests SOURCES report_progress_test.cpp DEPENDS ll_report LABELS report)
