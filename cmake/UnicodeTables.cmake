# The Unicode tables of the Windows text back end, generated from Debian's unicode-data files
# by tools/unicode/generate_unicode_tables.cpp, which is built with the host's compiler (also
# when cross-compiling). Defines the object library lumivane_unicode_tables.
find_path(LUMIVANE_UNICODE_DATA_DIR UnicodeData.txt PATHS /usr/share/unicode NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT LUMIVANE_UNICODE_DATA_DIR)
    message(FATAL_ERROR "The Unicode data files were not found in /usr/share/unicode (package unicode-data)")
endif()
if(CMAKE_CROSSCOMPILING)
    find_program(LUMIVANE_HOST_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
else()
    set(LUMIVANE_HOST_CXX ${CMAKE_CXX_COMPILER})
endif()

set(_generator_source ${CMAKE_SOURCE_DIR}/tools/unicode/generate_unicode_tables.cpp)
set(_generator ${CMAKE_BINARY_DIR}/tools/generate_unicode_tables${CMAKE_HOST_EXECUTABLE_SUFFIX})
set(_generated_dir ${CMAKE_BINARY_DIR}/generated)
set(_header ${_generated_dir}/utils/unicode_table_data.h)
set(_data_files)
foreach(name UnicodeData SpecialCasing CaseFolding DerivedCoreProperties PropList)
    list(APPEND _data_files ${LUMIVANE_UNICODE_DATA_DIR}/${name}.txt)
endforeach()

add_custom_command(OUTPUT ${_generator}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/tools
    COMMAND ${LUMIVANE_HOST_CXX} -std=c++20 -O1 -o ${_generator} ${_generator_source}
    DEPENDS ${_generator_source}
    COMMENT "Building the Unicode table generator"
    VERBATIM)
add_custom_command(OUTPUT ${_header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_generated_dir}/utils
    COMMAND ${_generator} ${LUMIVANE_UNICODE_DATA_DIR} ${_header}
    DEPENDS ${_generator} ${_data_files}
    COMMENT "Generating the Unicode tables"
    VERBATIM)

add_library(lumivane_unicode_tables OBJECT ${CMAKE_SOURCE_DIR}/src/utils/unicode_tables.cpp ${_header})
target_include_directories(lumivane_unicode_tables PRIVATE ${_generated_dir})
target_link_libraries(lumivane_unicode_tables PRIVATE lumivane_common)
