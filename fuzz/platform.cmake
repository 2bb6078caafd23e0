torvex_add_fuzzer(fuzz_inifile SOURCES FuzzIniFile.cpp LIBS torvex_platform)
torvex_add_fuzzer(fuzz_settings SOURCES FuzzSettings.cpp LIBS torvex_platform)
