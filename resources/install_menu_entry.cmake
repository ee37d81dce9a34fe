# Writes the menu entry and the start it runs for the prefix being installed to, and installs them;
# run by cmake --install and by cpack. Each destination gets files of its own, so installs into
# several prefixes at once (a package beside an install) do not write over each other.
function(absolute dir out)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
absolute("${CORVANTA_BINDIR}" bindir)
absolute("${CORVANTA_LIBEXECDIR}" libexecdir)
absolute("${CORVANTA_DATADIR}" datadir)
set(start "${libexecdir}/corvanta/corvanta-start")
# A quoted Exec value and the start's quoted paths would need escapes of several kinds for these; no
# prefix worth having holds them.
foreach(path "${bindir}" "${start}")
  if(path MATCHES "[\"'`$\\\\%\n]")
    message(FATAL_ERROR "The install prefix ${CMAKE_INSTALL_PREFIX} holds a character a desktop entry cannot name")
  endif()
endforeach()

string(MD5 destination "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(work "${CORVANTA_WORK}/${destination}")
set(CORVANTA_EXEC "\"${start}\"")
set(CORVANTA_BIN "${bindir}")
configure_file("${CORVANTA_SOURCE}/corvanta.desktop.in" "${work}/corvanta.desktop" @ONLY)
configure_file("${CORVANTA_SOURCE}/corvanta-start.in" "${work}/corvanta-start" @ONLY)
file(INSTALL "${work}/corvanta.desktop" DESTINATION "${datadir}/applications")
file(INSTALL "${work}/corvanta-start" DESTINATION "${libexecdir}/corvanta"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
