# Link rules checked at configure time.
#
#   ventaro_forbid_gui(<target>)
#
# fails the configure when <target> links QtGui or QtWidgets, directly or through any library
# it links (their PUBLIC and INTERFACE links, imported Qt targets included). The walk runs once
# every folder has been read, so libraries defined after the call are seen too.

function(_ventaro_link_closure target out_var)
    set(seen)
    set(queue ${target})
    while(queue)
        list(POP_FRONT queue item)
        # $<LINK_ONLY:x> wraps the private links of a static library; other generator
        # expressions (configuration choices) are read as the names they contain.
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
        if(item MATCHES "^\\$<" OR item STREQUAL "" OR item IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${item})
        if(NOT TARGET ${item})
            continue()
        endif()
        get_target_property(aliased ${item} ALIASED_TARGET)
        if(aliased)
            list(APPEND queue ${aliased})
            continue()
        endif()
        get_target_property(type ${item} TYPE)
        set(links)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(direct ${item} LINK_LIBRARIES)
            if(direct)
                list(APPEND links ${direct})
            endif()
        endif()
        get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND links ${interface})
        endif()
        list(APPEND queue ${links})
    endwhile()
    set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

function(_ventaro_check_no_gui target)
    _ventaro_link_closure(${target} closure)
    foreach(item IN LISTS closure)
        if(item MATCHES "^Qt[0-9]*::(Gui|Widgets|OpenGL|OpenGLWidgets|GuiPrivate|WidgetsPrivate)$"
           OR item MATCHES "(^|/)libQt[0-9]*(Gui|Widgets)\\.so")
            message(FATAL_ERROR
                "Link rule broken: ${target} must not link QtGui or QtWidgets, but its links "
                "reach ${item}. Move the widget code out of the libraries it links.")
        endif()
    endforeach()
endfunction()

function(ventaro_forbid_gui target)
    # A deferred call reads its arguments when it runs: the name goes in as a literal.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]]
                                             CALL _ventaro_check_no_gui [[${target}]])")
endfunction()
