# The exporters: HTML, RTF and the display-spelling converter over arbitrary text.
torvex_add_fuzzer(fuzz_export_html SOURCES FuzzExportHtml.cpp LIBS torvex_export)
torvex_add_fuzzer(fuzz_export_rtf SOURCES FuzzExportRtf.cpp LIBS torvex_export)
torvex_add_fuzzer(fuzz_export_tindral SOURCES FuzzExportTindral.cpp LIBS torvex_export)
