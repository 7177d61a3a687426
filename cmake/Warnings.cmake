# Warnings for every target of the project; clean under GCC, Clang and MinGW.
function(zarvo_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
    if(ZARVO_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
