# The report on a system without a single font (an empty fontconfig set-up, as
# in containers), in an executable of its own: the set-up must be in place
# before Qt starts.
ll_test(report_no_font_tests SOURCES no_font_test.cpp DEPENDS ll_report LABELS report)
