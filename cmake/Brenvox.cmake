# Helpers shared by every folder's CMakeLists.

set(BRENVOX_WARNINGS -Wall -Wextra -Wpedantic -Werror)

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
