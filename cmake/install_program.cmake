# install_program(TARGET): installs a program into the binary folder, then takes out the
# section of the compiler's name and version, which the program carries and has no use for
# (Debian's lintian reports it). Each program's own step, so that it runs once the program
# is in place, whichever folder's install rules run first.
find_program(SYMED_OBJCOPY NAMES objcopy)

function(install_program target)
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(SYMED_OBJCOPY)
        install(CODE "
            execute_process(COMMAND ${SYMED_OBJCOPY} --remove-section=.comment
                --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\"
                COMMAND_ERROR_IS_FATAL ANY)")
    endif()
endfunction()
