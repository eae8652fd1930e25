# Settings shared by every target of the project.
add_library(lumivane_common INTERFACE)
target_compile_features(lumivane_common INTERFACE cxx_std_20)
target_include_directories(lumivane_common INTERFACE ${CMAKE_SOURCE_DIR}/src)

if(MSVC)
    target_compile_options(lumivane_common INTERFACE /W4 /utf-8)
    if(LUMIVANE_WERROR)
        target_compile_options(lumivane_common INTERFACE /WX)
    endif()
else()
    target_compile_options(lumivane_common INTERFACE
        -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual)
    if(LUMIVANE_WERROR)
        target_compile_options(lumivane_common INTERFACE -Werror)
    endif()
    target_compile_definitions(lumivane_common INTERFACE $<$<NOT:$<CONFIG:Debug>>:_GLIBCXX_ASSERTIONS>)
endif()

if(LUMIVANE_SANITIZE)
    target_compile_options(lumivane_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                     -fno-sanitize-recover=undefined)
    target_link_options(lumivane_common INTERFACE -fsanitize=address,undefined)
endif()

# Two classes of one name in one namespace link silently, and one of them then runs with the
# other's layout. GCC sees such a clash when it links the whole program from its
# intermediate code: with the check on, every object carries that code beside its machine
# code, the two programs link with link-time optimisation and fail on a clash
# (lumivane_odr_checked_program), and everything else links the machine code as usual.
if(LUMIVANE_ODR_CHECK AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(lumivane_common INTERFACE -flto=auto -ffat-lto-objects)
    target_link_options(lumivane_common INTERFACE
        $<IF:$<BOOL:$<TARGET_PROPERTY:LUMIVANE_ODR_CHECKED>>,-flto=auto;-Werror=odr,-fno-lto>)
endif()
function(lumivane_odr_checked_program target)
    set_target_properties(${target} PROPERTIES LUMIVANE_ODR_CHECKED ON)
endfunction()

if(WIN32)
    target_compile_definitions(lumivane_common INTERFACE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
endif()
