ll_fuzz(xls_writer SOURCES fuzz_xls_writer.cpp DEPENDS ll_export)
