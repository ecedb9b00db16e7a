# The map of the rooms (cmake/rooms.cmake), the one table the rooms test (tests/rooms) and the
# table of docs/architecture.md are checked against. Each line: the room's name, its target,
# its folder, a header of it, and every room whose headers its sources may include ("-" for
# none): those it links and those their headers show. A room added to the build gets a line
# here; the rooms test then probes it against every other room, and every other room against
# it.
set(SYMED_ROOM_MAP
    # room          target             folder                header                            sees
    "files          symed_files        platform/files        platform/files/safe_file.h        -"
    "language       symed_language     platform/language     platform/language/translations.h  -"
    "draw           symed_draw         platform/draw         platform/draw/framebuffer.h       -"
    "devices        symed_devices      platform/devices      platform/devices/host.h           draw"
    "encode         symed_encode       platform/encode       platform/encode/png.h             draw,files"
    "pc_keyboard    symed_pc_keyboard  platform/pc_keyboard  platform/pc_keyboard/pc_keyboard.h devices,draw"
    "sdl            symed_sdl          platform/sdl          platform/sdl/sdl_host.h           devices,draw,encode,files,pc_keyboard,language"
    "web            symed_web_host     platform/web          platform/web/web_host.h           devices,draw,encode,files,pc_keyboard"
    "headless       symed_headless     platform/headless     platform/headless/headless_host.h devices,draw"
    "records        symed_records      CLIB/records          CLIB/records/element.h            -"
    "format         symed_format       CLIB/format           CLIB/format/library_codec.h       records,files,language"
    "IO             symed_io           IO                    IO/keyboard_mouse.h               devices,draw"
    "symbol         symed_symbol       screen/symbol         screen/symbol/symbol_layout.h     records,draw"
    "screen         symed_screen       screen                screen/buttons.h                  symbol,records,IO,devices,draw"
    "dialogs        symed_dialogs      CLIB/dialogs          CLIB/dialogs/file_dialog.h        format,records,files,screen,symbol,IO,devices,draw"
    "outputs        symlib_outputs     symlib/outputs        symlib/outputs/json_form.h        format,records,files,symbol,encode,draw,language"
    "shell          symed_shell        shell                 shell/editor.h                    dialogs,format,records,files,screen,symbol,IO,devices,draw,outputs,language"
    "commands       symlib_core        symlib/commands       symlib/commands/check_command.h   outputs,format,records,files,symbol,encode,draw,language")

# Sets <prefix>_ROOMS to the rooms' names and, for each room R, <prefix>_R_TARGET, _FOLDER,
# _HEADER and _SEES (a list).
macro(symed_read_room_map prefix)
    set(${prefix}_ROOMS)
    foreach(line ${SYMED_ROOM_MAP})
        string(REGEX MATCHALL "[^ ]+" fields "${line}")
        list(GET fields 0 room)
        list(APPEND ${prefix}_ROOMS ${room})
        list(GET fields 1 ${prefix}_${room}_TARGET)
        list(GET fields 2 ${prefix}_${room}_FOLDER)
        list(GET fields 3 ${prefix}_${room}_HEADER)
        list(GET fields 4 sees)
        if(sees STREQUAL "-")
            set(${prefix}_${room}_SEES)
        else()
            string(REPLACE "," ";" ${prefix}_${room}_SEES "${sees}")
        endif()
    endforeach()
endmacro()
