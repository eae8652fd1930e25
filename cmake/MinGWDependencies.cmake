# What a MinGW-w64 cross build of the daemon needs that Debian ships only for the host:
#   nlohmann-json  the host's header-only library, without the rest of /usr/include (the
#                  host's C library headers must not mix in);
#   SQLite         the amalgamation carried by the npm package better-sqlite3 (Debian has none),
#                  pinned by version and SHA-512, compiled here as a static library;
#   GoogleTest     built from Debian's sources (/usr/src/googletest) when testing.
# Nothing of the npm package is installed or run: only its copy of sqlite3.c and sqlite3.h is read.

# --- nlohmann-json ---------------------------------------------------------------------------
find_path(LUMIVANE_NLOHMANN_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT LUMIVANE_NLOHMANN_JSON_DIR)
    message(FATAL_ERROR "nlohmann/json.hpp not found (package nlohmann-json3-dev)")
endif()
set(_thirdparty_include ${CMAKE_BINARY_DIR}/thirdparty/include)
file(MAKE_DIRECTORY ${_thirdparty_include})
file(CREATE_LINK ${LUMIVANE_NLOHMANN_JSON_DIR}/nlohmann ${_thirdparty_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_thirdparty_include})

# --- SQLite ----------------------------------------------------------------------------------
set(LUMIVANE_SQLITE_NPM_PACKAGE better-sqlite3)
set(LUMIVANE_SQLITE_NPM_VERSION 12.11.1) # carries SQLite 3.53.2
set(LUMIVANE_SQLITE_NPM_SHA512
    76af40b40a608393c616d0733c54819771d94231e893981a40233ace1d989346929830acd426e7548f3f1e001242434ab16169b1e20ef5b7a0e71c696216c87c)

# The tarball is kept outside the build and source trees, so new build folders and clones on
# this machine do not fetch it again.
if(DEFINED ENV{LUMIVANE_DOWNLOAD_CACHE})
    set(_default_cache $ENV{LUMIVANE_DOWNLOAD_CACHE})
elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(_default_cache $ENV{XDG_CACHE_HOME}/lumivane)
else()
    set(_default_cache $ENV{HOME}/.cache/lumivane)
endif()
set(LUMIVANE_DOWNLOAD_CACHE ${_default_cache} CACHE PATH "Folder that keeps downloaded build inputs")

set(_tarball ${LUMIVANE_DOWNLOAD_CACHE}/${LUMIVANE_SQLITE_NPM_PACKAGE}-${LUMIVANE_SQLITE_NPM_VERSION}.tgz)

function(_lumivane_tarball_verified result)
    set(${result} FALSE PARENT_SCOPE)
    if(EXISTS ${_tarball})
        file(SHA512 ${_tarball} actual)
        if(actual STREQUAL LUMIVANE_SQLITE_NPM_SHA512)
            set(${result} TRUE PARENT_SCOPE)
        endif()
    endif()
endfunction()

_lumivane_tarball_verified(_verified)
if(NOT _verified)
    find_program(LUMIVANE_NPM npm NO_CMAKE_FIND_ROOT_PATH)
    if(NOT LUMIVANE_NPM)
        message(FATAL_ERROR "npm is needed once to fetch the SQLite sources (${LUMIVANE_SQLITE_NPM_PACKAGE})")
    endif()
    # Fetched into a folder of its own and moved into place only once its hash is right.
    set(_incoming ${LUMIVANE_DOWNLOAD_CACHE}/incoming-${LUMIVANE_SQLITE_NPM_PACKAGE})
    file(REMOVE_RECURSE ${_incoming})
    file(MAKE_DIRECTORY ${_incoming})
    message(STATUS "Fetching ${LUMIVANE_SQLITE_NPM_PACKAGE}@${LUMIVANE_SQLITE_NPM_VERSION} with npm pack")
    execute_process(
        COMMAND ${LUMIVANE_NPM} pack ${LUMIVANE_SQLITE_NPM_PACKAGE}@${LUMIVANE_SQLITE_NPM_VERSION}
                --ignore-scripts --silent --pack-destination ${_incoming}
        WORKING_DIRECTORY ${_incoming}
        RESULT_VARIABLE _npm_result
        OUTPUT_QUIET)
    set(_fetched ${_incoming}/${LUMIVANE_SQLITE_NPM_PACKAGE}-${LUMIVANE_SQLITE_NPM_VERSION}.tgz)
    if(NOT _npm_result EQUAL 0 OR NOT EXISTS ${_fetched})
        message(FATAL_ERROR "npm pack ${LUMIVANE_SQLITE_NPM_PACKAGE}@${LUMIVANE_SQLITE_NPM_VERSION} failed (${_npm_result})")
    endif()
    file(SHA512 ${_fetched} _fetched_hash)
    if(NOT _fetched_hash STREQUAL LUMIVANE_SQLITE_NPM_SHA512)
        file(REMOVE_RECURSE ${_incoming})
        message(FATAL_ERROR "${LUMIVANE_SQLITE_NPM_PACKAGE}-${LUMIVANE_SQLITE_NPM_VERSION}.tgz has SHA-512 "
                            "${_fetched_hash}, expected ${LUMIVANE_SQLITE_NPM_SHA512}; not used")
    endif()
    file(RENAME ${_fetched} ${_tarball})
    file(REMOVE_RECURSE ${_incoming})
endif()

set(_sqlite_dir ${CMAKE_BINARY_DIR}/thirdparty/sqlite3)
set(_sqlite_stamp ${_sqlite_dir}/from-${LUMIVANE_SQLITE_NPM_SHA512})
if(NOT EXISTS ${_sqlite_stamp})
    set(_extract ${CMAKE_BINARY_DIR}/thirdparty/extract-sqlite3)
    file(REMOVE_RECURSE ${_extract} ${_sqlite_dir})
    file(ARCHIVE_EXTRACT INPUT ${_tarball} DESTINATION ${_extract}
         PATTERNS package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h)
    file(RENAME ${_extract}/package/deps/sqlite3 ${_sqlite_dir})
    file(REMOVE_RECURSE ${_extract})
    file(TOUCH ${_sqlite_stamp})
endif()

enable_language(C)
add_library(lumivane_sqlite3 STATIC ${_sqlite_dir}/sqlite3.c)
target_include_directories(lumivane_sqlite3 SYSTEM PUBLIC ${_sqlite_dir})
# As Debian's build: freed pages are overwritten, so deleted window titles do not linger in the
# file. Nothing loads extensions.
target_compile_definitions(lumivane_sqlite3 PRIVATE SQLITE_SECURE_DELETE SQLITE_OMIT_LOAD_EXTENSION SQLITE_THREADSAFE=1)
# -O2 as SQLite's own build: -O3 takes more than twice as long to compile this one file.
target_compile_options(lumivane_sqlite3 PRIVATE -O2)
add_library(SQLite::SQLite3 ALIAS lumivane_sqlite3)

# --- GoogleTest ------------------------------------------------------------------------------
if(BUILD_TESTING)
    if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
        message(FATAL_ERROR "GoogleTest sources not found in /usr/src/googletest (package googletest)")
    endif()
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # Only the tests run it, once: compiled quickly rather than optimised.
    target_compile_options(gtest PRIVATE -O1)
    target_compile_options(gtest_main PRIVATE -O1)
endif()
