# Fails when a source folder includes a header of a folder that is not below it.
# Run as: cmake -DSOURCE_DIR=<top of the tree> -P CheckLayering.cmake
#
# The layers, lowest first (a folder includes its own headers and those of lower layers only;
# folders of one layer do not include each other):
#   0 platform, platform/ui    1 model    2 texts    3 formats, params    4 document
#   5 output    6 machine, view    7 every windows/ subfolder    8 app
# A windows/ subfolder may also include the other windows/ subfolders: one dialog opens another.
# Only the view, the windows/ subfolders and the front ends include the widget half, platform/ui.
# The two outside libraries and the setup library stand alone: they include nothing of the
# program's folders.

set(layer_platform 0)
set(layer_model 1)
set(layer_texts 2)
set(layer_formats 3)
set(layer_params 3)
set(layer_document 4)
set(layer_output 5)
set(layer_machine 6)
set(layer_view 6)
set(layer_windows 7)
set(layer_app 8)
set(standalone platform/motrask platform/plodrex setuplib)

# The layer of a path below the top ("output/windows/X.h" -> windows), or "" outside the system.
function(layer_of path out)
    if(path MATCHES "^[a-z]+/windows/")
        set(${out} windows PARENT_SCOPE)
        return()
    endif()
    string(REGEX MATCH "^[a-z]+" top "${path}")
    if(DEFINED layer_${top})
        set(${out} ${top} PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

set(violations "")
foreach(folder platform model texts formats params document output machine view app setuplib)
    file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h
         ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.c)
    foreach(source ${sources})
        set(alone "")
        foreach(library ${standalone})
            if(source MATCHES "^${library}/")
                set(alone ${library})
            endif()
        endforeach()
        layer_of(${source} own)
        file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line ${includes})
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
            if(NOT header MATCHES "/")
                continue() # a header of the same folder
            endif()
            layer_of(${header} theirs)
            if(theirs STREQUAL "")
                continue()
            endif()
            string(REGEX MATCH "^[a-z]+" ownTop "${source}")
            string(REGEX MATCH "^[a-z]+" theirTop "${header}")
            set(bad FALSE)
            if(alone)
                set(bad TRUE)
            elseif(header MATCHES "^platform/ui/" AND NOT own MATCHES "^(platform|view|windows|app)$")
                set(bad TRUE) # the core never depends on widgets
            elseif(own STREQUAL "windows" AND theirs STREQUAL "windows")
                set(bad FALSE)
            elseif(ownTop STREQUAL theirTop AND NOT theirs STREQUAL "windows")
                set(bad FALSE) # the folder's own headers (a windows/ folder's core included)
            elseif(NOT layer_${theirs} LESS layer_${own})
                set(bad TRUE)
            endif()
            if(bad)
                string(APPEND violations "  ${source} includes \"${header}\"\n")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "These files include a folder that is not below their own:\n${violations}")
endif()
message(STATUS "Every folder includes only from below.")
