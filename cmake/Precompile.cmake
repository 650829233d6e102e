# Precompiled headers: the standard library, Qt and GoogleTest headers that nearly every file
# includes are parsed once for a group of targets instead of once in each file. On a two-core
# machine that parsing is a large part of a cold build.
#
# Targets that use the same Qt modules (and GoogleTest, for the test programs) share one
# precompiled header, made by a small object library of its own so that no target waits for
# another to be built. The Qt modules are found from what each target links, after every folder
# has been read, so a new library or test program gets its header without a line of its own.
# The two driver libraries (shared, with hidden symbols) and C targets keep to themselves.
#
# A compiler that cannot use a group's header for a file (its flags differ) says so under
# -Winvalid-pch, which CMake adds and -Werror makes an error, rather than silently parsing
# everything again.
#
# Off under a compiler cache: ccache does not cache a file compiled against a precompiled header
# without settings of its own, and then only within one build folder, while without precompiled
# headers it shares results between folders. With a cache the files are seldom compiled anyway.

if(DEFINED CMAKE_CXX_COMPILER_LAUNCHER)
    set(brenvox_pch_default OFF)
else()
    set(brenvox_pch_default ON)
endif()
option(BRENVOX_PCH "Precompile the headers most files include" ${brenvox_pch_default})

set(BRENVOX_PCH_STD
    <algorithm> <array> <cmath> <cstddef> <cstdint> <cstdlib> <cstring> <functional> <limits>
    <map> <memory> <optional> <span> <string> <string_view> <utility> <vector>)
set(BRENVOX_PCH_QT_CORE <QByteArray> <QPoint> <QRect> <QSize> <QString> <QStringList>)
set(BRENVOX_PCH_QT_GUI <QColor> <QImage> <QPainter>)
set(BRENVOX_PCH_QT_WIDGETS
    <QAbstractButton> <QButtonGroup> <QCheckBox> <QComboBox> <QDialog> <QGridLayout> <QGroupBox>
    <QHBoxLayout> <QLabel> <QLineEdit> <QMenu> <QPushButton> <QRadioButton> <QVBoxLayout>
    <QWidget>)
set(BRENVOX_PCH_TEST <gtest/gtest.h> <filesystem> <fstream> <random> <sstream>)

# Every target defined in DIR and the folders below it.
function(_brenvox_targets_below dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        _brenvox_targets_below(${subdir} below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Every target that TARGET links, directly or through others.
function(_brenvox_linked target out)
    set(seen "")
    set(queue ${target})
    while(queue)
        list(POP_FRONT queue item)
        # $<LINK_ONLY:x> and the like name x; "::@..." marks the folder a link was made from.
        string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" item "${item}")
        if(item MATCHES "^::@" OR item IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${item})
        # A plain library name (util, dl) or a target imported in another folder.
        if(NOT TARGET "${item}")
            continue()
        endif()
        get_target_property(type ${item} TYPE)
        get_target_property(imported ${item} IMPORTED)
        if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(links ${item} LINK_LIBRARIES)
            if(links)
                list(APPEND queue ${links})
            endif()
        endif()
        get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
        if(links)
            list(APPEND queue ${links})
        endif()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The precompiled header for targets that use the Qt modules MODULES (and GoogleTest when GTest is
# among them), made once by an object library of its own: GCC uses a precompiled header only
# where the macros it was made with (QT_GUI_LIB and the like) are defined the same way, and
# where the macros defined beside them are not read by its headers.
function(_brenvox_pch_donor modules out)
    string(REPLACE ";" "_" name "${modules}")
    string(TOLOWER "brenvox_pch_${name}" donor)
    if(NOT TARGET ${donor})
        set(source ${CMAKE_BINARY_DIR}/pch/${donor}.cpp)
        file(CONFIGURE OUTPUT ${source} CONTENT "// Made only for its precompiled header.\n")
        add_library(${donor} OBJECT ${source})
        set(headers ${BRENVOX_PCH_STD})
        foreach(module IN LISTS modules)
            if(module STREQUAL "GTest")
                target_link_libraries(${donor} PRIVATE GTest::gtest)
                list(APPEND headers ${BRENVOX_PCH_TEST})
            else()
                target_link_libraries(${donor} PRIVATE Qt6::${module})
                string(TOUPPER "${module}" upper)
                list(APPEND headers ${BRENVOX_PCH_QT_${upper}})
            endif()
        endforeach()
        target_precompile_headers(${donor} PRIVATE ${headers})
        brenvox_warnings(${donor})
    endif()
    set(${out} ${donor} PARENT_SCOPE)
endfunction()

# Qt's keywords (signals, slots, emit, foreach, forever) are macros. A file that uses one of those
# words as a name of its own and includes no Qt header (it compiles only so) is compiled without
# the precompiled header, which would bring the macros in. The words in comments do not count.
function(_brenvox_pch_skip_keywords target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder})
        if(NOT EXISTS ${source})
            continue()
        endif()
        file(READ ${source} text)
        string(REGEX REPLACE "//[^\n]*" "" text "${text}")
        if(text MATCHES "[^A-Za-z0-9_](signals|slots|emit|foreach|forever)[^A-Za-z0-9_]"
           AND NOT text MATCHES "#include <Q")
            set_source_files_properties(${source} TARGET_DIRECTORY ${target}
                                        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
endfunction()

# Gives every library and program of ours the precompiled header of the Qt modules it uses.
# Called once, at the end of the top folder's CMakeLists.
function(brenvox_precompile_headers)
    if(NOT BRENVOX_PCH)
        return()
    endif()
    _brenvox_targets_below(${PROJECT_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        list(FILTER sources INCLUDE REGEX "\\.cpp$")
        get_target_property(existing ${target} PRECOMPILE_HEADERS)
        get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
        if(NOT sources OR existing OR reused)
            continue()
        endif()
        _brenvox_linked(${target} linked)
        if(NOT "Qt6::Core" IN_LIST linked)
            continue()
        endif()
        set(modules "")
        # The modules whose headers are precompiled. Print Support's macro is read by none of
        # them; Qt Test's headers are left out, since its macros name each target's own folders.
        foreach(module Core Gui Widgets)
            if("Qt6::${module}" IN_LIST linked)
                list(APPEND modules ${module})
            endif()
        endforeach()
        if("GTest::gtest" IN_LIST linked)
            list(APPEND modules GTest)
        endif()
        _brenvox_pch_donor("${modules}" donor)
        target_precompile_headers(${target} REUSE_FROM ${donor})
        _brenvox_pch_skip_keywords(${target})
    endforeach()
endfunction()
