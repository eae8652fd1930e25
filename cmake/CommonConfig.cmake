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

if(WIN32)
    target_compile_definitions(lumivane_common INTERFACE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
endif()
