# The front end's scanner, include merge and message mapping.
torvex_add_fuzzer(fuzz_frontend_scanner SOURCES FuzzFrontendScanner.cpp LIBS torvex_frontend)
torvex_add_fuzzer(fuzz_frontend_merge SOURCES FuzzFrontendMerge.cpp LIBS torvex_frontend)
torvex_add_fuzzer(fuzz_frontend_mapmessages SOURCES FuzzFrontendMapMessages.cpp
                  LIBS torvex_frontend)
