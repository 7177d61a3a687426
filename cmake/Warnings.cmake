# Warnings for every target of the project; clean under GCC, Clang and MinGW.
function(zarvo_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        # GCC 12 reports a false -Wrestrict inside std::basic_string when a literal is
        # prepended to a temporary string at -O2 and above (GCC bug 105329).
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
    if(ZARVO_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
