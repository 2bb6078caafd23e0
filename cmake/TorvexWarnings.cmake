# One set of warnings for every target of ours; third-party code is never built with it.
option(TORVEX_WERROR "Treat warnings as errors" OFF)

function(torvex_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC 12 reports impossible overlaps inside std::string concatenation at -O2 and above
        # (a known false positive of its -Wrestrict), which would break optimised -Werror builds.
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
    if(TORVEX_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
