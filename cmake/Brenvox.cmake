# Helpers shared by every folder's CMakeLists.

# Warnings fail the build only where asked (scripts/test.sh and CI do): a user's or packager's
# build with another compiler version must not stop on a warning that compiler adds.
option(BRENVOX_WERROR "Treat warnings of our own targets as errors" OFF)
set(BRENVOX_WARNINGS -Wall -Wextra -Wpedantic)
# GCC 12's flow-based warnings misfire inside its own std::string and std::vector code once the
# optimiser inlines it (operator+ on temporaries, copies and range inserts of fresh vectors):
# in optimised builds with that compiler they are off. The debug build keeps them, and the
# sanitizer tests catch the real faults they stand for.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND BRENVOX_WARNINGS
        $<$<NOT:$<CONFIG:Debug>>:-Wno-restrict -Wno-stringop-overflow -Wno-nonnull -Wno-array-bounds>)
endif()
if(BRENVOX_WERROR)
    list(APPEND BRENVOX_WARNINGS -Werror)
endif()

# Our own targets build warning-free.
function(brenvox_warnings target)
    target_compile_options(${target} PRIVATE ${BRENVOX_WARNINGS})
endfunction()

# One library target per source folder: brenvox_add_library(NAME SOURCES ... DEPENDS ...).
# The folder's parent is on the include path, so headers are included as "model/PenLayer.h".
function(brenvox_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    brenvox_warnings(${name})
endfunction()
