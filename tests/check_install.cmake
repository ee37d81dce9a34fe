# The installed tree: cmake --install BUILD into PREFIX (emptied first), then what a desktop needs of
# it: the programs, the menu entry and the start it runs, the icons. Run with -DBUILD= -DSOURCE= -DPREFIX= -DVERSION=.
# desktop-file-validate comes from Debian's desktop-file-utils; without it that one step is skipped
# and the test reports itself skipped.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()

set(sizes 16 22 24 32 48 64 128 256)
set(expected bin/corvanta bin/corvanta-check bin/corvanta-copy bin/corvanta-key bin/corvanta-newdb
             libexec/corvanta/corvanta-start
             share/applications/corvanta.desktop share/icons/hicolor/scalable/apps/corvanta.svg
             share/metainfo/org.corvanta.Corvanta.metainfo.xml share/man/man1/corvanta.1.gz
             share/man/man1/corvanta-newdb.1.gz share/man/man1/corvanta-check.1.gz
             share/man/man1/corvanta-copy.1.gz share/man/man1/corvanta-key.1.gz
             ${LIBDIR}/corvanta/corvanta-decoder ${LIBDIR}/corvanta/policy.xml)
foreach(size ${sizes})
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/corvanta.png)
endforeach()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}")
endif()

# The program finds its decoding process where it was installed, with the policy beside it.
if(NOT EXISTS "${PREFIX}/bin/${DECODER_FROM_PROGRAM}")
  message(FATAL_ERROR "the program looks for its decoder at bin/${DECODER_FROM_PROGRAM}, which is not installed")
endif()
file(SHA256 "${PREFIX}/${LIBDIR}/corvanta/policy.xml" installedPolicy)
file(SHA256 "${SOURCE}/src/imaging/decoder_policy.xml" policy)
if(NOT installedPolicy STREQUAL policy)
  message(FATAL_ERROR "the installed policy.xml is not src/imaging/decoder_policy.xml")
endif()

# The icon: our logo as it is, and PNGs of the size their folder names.
file(SHA256 "${PREFIX}/share/icons/hicolor/scalable/apps/corvanta.svg" installedLogo)
file(SHA256 "${SOURCE}/resources/icons/corvanta.svg" logo)
if(NOT installedLogo STREQUAL logo)
  message(FATAL_ERROR "the installed SVG icon is not resources/icons/corvanta.svg")
endif()
foreach(size ${sizes})
  set(png "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/corvanta.png")
  file(READ "${png}" head LIMIT 24 HEX)
  math(EXPR hexSize "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(REPLACE "0x" "" hexSize "${hexSize}")
  string(LENGTH "${hexSize}" digits)
  math(EXPR pad "8 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  set(dimension "${zeros}${hexSize}")
  # The PNG signature, the IHDR chunk, then width and height.
  if(NOT head STREQUAL "89504e470d0a1a0a0000000d49484452${dimension}${dimension}")
    message(FATAL_ERROR "${png} is no ${size}x${size} PNG: ${head}")
  endif()
  file(SIZE "${png}" bytes)
  # A blank square of this size packs into far fewer bytes than a drawing does.
  if(bytes LESS 200)
    message(FATAL_ERROR "${png} holds only ${bytes} bytes: nothing was drawn")
  endif()
endforeach()

# The menu entry starts the installed program through its start, and shows its icon.
set(entry "${PREFIX}/share/applications/corvanta.desktop")
file(STRINGS "${entry}" lines)
foreach(line "Type=Application" "Name=Corvanta" "Exec=\"${PREFIX}/libexec/corvanta/corvanta-start\""
             "Icon=corvanta" "Terminal=false")
  list(FIND lines "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${entry} lacks the line ${line}:\n${lines}")
  endif()
endforeach()

# Every program answers --version without a display.
set(noDisplay "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM)
foreach(program corvanta corvanta-newdb corvanta-check corvanta-key)
  execute_process(COMMAND ${noDisplay} "${PREFIX}/bin/${program}" --version
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "${program} ${VERSION}\n")
    message(FATAL_ERROR "${program} --version: exit ${rc}, \"${out}\", ${err}")
  endif()
endforeach()

# With no database beside it, the installed program uses the user's data folder, and creates nothing.
set(home "${PREFIX}-home")
file(REMOVE_RECURSE "${home}")
file(MAKE_DIRECTORY "${home}")
execute_process(COMMAND ${noDisplay} --unset=XDG_DATA_HOME "HOME=${home}" "${PREFIX}/bin/corvanta" --show-folder
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "${home}/.local/share/Corvanta\n")
  message(FATAL_ERROR "corvanta --show-folder: exit ${rc}, \"${out}\", ${err}")
endif()
file(GLOB_RECURSE created LIST_DIRECTORIES true "${home}/*")
if(created)
  message(FATAL_ERROR "corvanta --show-folder created ${created}")
endif()
file(REMOVE_RECURSE "${home}")

# The menu entry's start: its first start makes the user's picture folder, owner-only, and an empty
# picture database in it, then runs the installed program with what it was given; later starts change
# nothing.
set(home "${PREFIX}-first-start")
file(REMOVE_RECURSE "${home}")
file(MAKE_DIRECTORY "${home}")
set(folder "${home}/.local/share/Corvanta")
foreach(round first later)
  execute_process(COMMAND ${noDisplay} --unset=XDG_DATA_HOME "HOME=${home}"
                          "${PREFIX}/libexec/corvanta/corvanta-start" --version
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "corvanta ${VERSION}\n")
    message(FATAL_ERROR "corvanta-start (${round}): exit ${rc}, \"${out}\", ${err}")
  endif()
  if(NOT EXISTS "${folder}/Corvanta.mdb")
    message(FATAL_ERROR "corvanta-start (${round}) left no picture database in ${folder}")
  endif()
  file(SHA256 "${folder}/Corvanta.mdb" database_${round})
endforeach()
if(NOT database_first STREQUAL database_later)
  message(FATAL_ERROR "a later start changed the picture database made by the first")
endif()
execute_process(COMMAND stat -c %a "${folder}" OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT mode STREQUAL "700")
  message(FATAL_ERROR "the picture folder made by the first start has the mode ${mode}, not 700")
endif()
file(REMOVE_RECURSE "${home}")

find_program(VALIDATOR desktop-file-validate)
if(NOT VALIDATOR)
  message("SKIPPED: desktop-file-validate is not installed (Debian package desktop-file-utils); "
          "every other check of the installed tree passed")
  return()
endif()
execute_process(COMMAND "${VALIDATOR}" "${entry}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate ${entry}: exit ${rc}\n${out}")
endif()
