# A room is one layer of the program: a folder and the library built from it. Its sources
# include other rooms' headers by their path from the top of the tree ("screen/buttons.h"),
# and each room puts on the include path of its own sources and of the rooms that link it a
# door of its own: a folder holding a link to its folder alone. A source therefore finds the
# headers of its own room and of the rooms it links, and an include of any other room fails
# to build.
#
#   symed_room(<target> <folder> SOURCES <file>... [SHOWS <target>...] [USES <target>...])
#
# SHOWS: the rooms its headers include, which its users see too; USES: the rooms and
# libraries only its sources include.
function(symed_room target folder)
    cmake_parse_arguments(ROOM "" "" "SOURCES;SHOWS;USES" ${ARGN})
    list(TRANSFORM ROOM_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/${folder}/)
    add_library(${target} STATIC ${ROOM_SOURCES})
    symed_door(${target} ${folder})
    target_link_libraries(${target} PUBLIC ${ROOM_SHOWS} PRIVATE ${ROOM_USES})
endfunction()

# Puts the door to `folder` on the include path of `target` and of what links it.
function(symed_door target folder)
    set(door ${CMAKE_BINARY_DIR}/rooms/${target})
    cmake_path(GET folder PARENT_PATH parent)
    # A build of an older tree may have left there a door to the parent folder, which would
    # open the whole of it.
    if(parent AND IS_SYMLINK ${door}/${parent})
        file(REMOVE ${door}/${parent})
    endif()
    file(MAKE_DIRECTORY ${door}/${parent})
    if(NOT EXISTS ${door}/${folder})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${door}/${folder} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC ${door})
endfunction()
