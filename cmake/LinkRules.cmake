# SPDX-License-Identifier: GPL-3.0-or-later
# Link rules between layers. The logic and core targets must build without any windowing and
# without any of our window targets (`ventaro_*_ui`):
# `ventaro_forbid_widgets(target)` fails the configure step when `target` reaches Qt Widgets or
# Qt Gui through any of its link libraries, so a stray dependency is caught before a stray
# include could compile. The check runs once every target is defined.

function(_ventaro_collect_links target out)
    set(seen ${${out}})
    if(NOT TARGET ${target})
        list(APPEND seen ${target})
        set(${out} ${seen} PARENT_SCOPE)
        return()
    endif()
    get_target_property(aliased ${target} ALIASED_TARGET)
    if(aliased)
        set(target ${aliased})
    endif()
    if(${target} IN_LIST seen)
        return()
    endif()
    list(APPEND seen ${target})
    get_target_property(type ${target} TYPE)
    set(links "")
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if(interface)
        list(APPEND links ${interface})
    endif()
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(direct ${target} LINK_LIBRARIES)
        if(direct)
            list(APPEND links ${direct})
        endif()
    endif()
    foreach(link IN LISTS links)
        # Generator expressions such as $<LINK_ONLY:x> wrap a plain target name.
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
        if(link MATCHES "^\\$<" OR link STREQUAL "")
            continue()
        endif()
        _ventaro_collect_links(${link} seen)
    endforeach()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_ventaro_check_no_widgets target)
    set(reached "")
    _ventaro_collect_links(${target} reached)
    foreach(forbidden Qt6::Widgets Qt6::Gui Qt::Widgets Qt::Gui)
        if(forbidden IN_LIST reached)
            message(FATAL_ERROR "${target} must not link ${forbidden}: it is a logic or core "
                                "target (see CONTRIBUTING.md, layers)")
        endif()
    endforeach()
    # Nor any window target of ours, whatever it links.
    foreach(link IN LISTS reached)
        if(link MATCHES "^ventaro_.*_ui$")
            message(FATAL_ERROR "${target} must not link ${link}: windows sit above the logic "
                                "and core targets (see CONTRIBUTING.md, layers)")
        endif()
    endforeach()
endfunction()

function(ventaro_forbid_widgets target)
    # A deferred call evaluates its arguments when it runs: the target's name is put in now.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL _ventaro_check_no_widgets ${target})")
endfunction()

# Settings are read and written through the typed names of prefs/Settings.h. The store's access
# by key text (PrefsModule::detail) is for the typed layer, the catalogue and the store's tests:
# the configure step fails when any other source of the program names it.
function(ventaro_check_keyed_settings)
    file(GLOB_RECURSE sources RELATIVE "${CMAKE_SOURCE_DIR}"
         "${CMAKE_SOURCE_DIR}/*.cpp" "${CMAKE_SOURCE_DIR}/*.h")
    foreach(source IN LISTS sources)
        if(source MATCHES "^(prefs|tests|bench|build[^/]*)/")
            continue()
        endif()
        file(STRINGS "${CMAKE_SOURCE_DIR}/${source}" hits REGEX "PrefsModule::detail")
        if(hits)
            message(FATAL_ERROR "${source} reads or writes settings by their key text; use "
                                "the typed names of prefs/Settings.h (see CONTRIBUTING.md)")
        endif()
    endforeach()
endfunction()
ventaro_check_keyed_settings()
