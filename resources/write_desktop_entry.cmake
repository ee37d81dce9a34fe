# Writes the desktop entry for the prefix being installed to; run by cmake --install.
if(IS_ABSOLUTE "${CORVANTA_BINDIR}")
  set(exec "${CORVANTA_BINDIR}/corvanta")
else()
  set(exec "${CMAKE_INSTALL_PREFIX}/${CORVANTA_BINDIR}/corvanta")
endif()
# Inside a quoted Exec value these would need escapes of two kinds; no prefix worth having holds them.
if(exec MATCHES "[\"`$\\\\%\n]")
  message(FATAL_ERROR "The install prefix ${CMAKE_INSTALL_PREFIX} holds a character a desktop entry cannot name")
endif()
set(CORVANTA_EXEC "\"${exec}\"")
configure_file("${CORVANTA_DESKTOP_IN}" "${CORVANTA_DESKTOP}" @ONLY)
