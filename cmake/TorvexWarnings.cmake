# One set of warnings for every target of ours; third-party code is never built with it.
option(TORVEX_WERROR "Treat warnings as errors" OFF)

function(torvex_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
    if(TORVEX_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
