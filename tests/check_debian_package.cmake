# The Debian package: cpack -G DEB from BUILD into WORK (emptied first), then what a fresh Debian 12
# needs of it: its name, its dependencies, its files (exactly what cmake --install installs under
# /usr, so programs added later come along), the menu entry, the icons, the AppStream metadata, the
# manual pages, and programs that run. Run with -DBUILD= -DSOURCE= -DWORK= -DVERSION=.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN}: exit ${rc}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Every file below root, relative to it, sorted.
function(files_below root result)
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")
  list(SORT found)
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

run(cpack -G DEB -B "${WORK}/out" --config "${BUILD}/CPackConfig.cmake")
run(dpkg --print-architecture)
string(STRIP "${out}" arch)
file(GLOB debs "${WORK}/out/*.deb")
if(NOT debs STREQUAL "${WORK}/out/corvanta_${VERSION}_${arch}.deb")
  message(FATAL_ERROR "cpack made ${debs}, not corvanta_${VERSION}_${arch}.deb")
endif()
set(deb "${debs}")

# The control fields.
foreach(field Package Version Architecture Section)
  run(dpkg-deb -f "${deb}" ${field})
  string(STRIP "${out}" value_${field})
endforeach()
if(NOT value_Package STREQUAL "corvanta" OR NOT value_Version STREQUAL "${VERSION}" OR
   NOT value_Architecture STREQUAL "${arch}" OR NOT value_Section STREQUAL "graphics")
  message(FATAL_ERROR "control: ${value_Package} ${value_Version} ${value_Architecture} ${value_Section}")
endif()

# Dependencies: the libraries the programs link, found from the programs themselves, the browser
# pane's renderer with them; each a package this Debian knows (here: installed, as building needs it).
run(dpkg-deb -f "${deb}" Depends)
string(STRIP "${out}" depends)
string(REPLACE ", " ";" dependencies "${depends}")
set(names "")
foreach(dependency ${dependencies})
  string(REGEX REPLACE "[ |(].*" "" name "${dependency}")
  list(APPEND names "${name}")
  execute_process(COMMAND dpkg-query -W -f=\${Status} "${name}" OUTPUT_VARIABLE status ERROR_QUIET)
  if(NOT status MATCHES "install ok installed")
    message(FATAL_ERROR "the package depends on ${name}, which this Debian does not have installed")
  endif()
endforeach()
foreach(needed libqt6widgets6 libqt6webenginewidgets6 libqt6webenginecore6-bin libqt6svg6 libsqlcipher0
               libsodium23 libmagick++-6.q16-8 libpq5)
  list(FIND names "${needed}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "Depends lacks ${needed}: ${depends}")
  endif()
endforeach()

# Its files are exactly those cmake --install puts under /usr.
run(dpkg -x "${deb}" "${WORK}/root")
run("${CMAKE_COMMAND}" -E env "DESTDIR=${WORK}/installed" "${CMAKE_COMMAND}" --install "${BUILD}" --prefix /usr)
files_below("${WORK}/root" packaged)
files_below("${WORK}/installed" installed)
if(NOT packaged STREQUAL installed)
  message(FATAL_ERROR "packaged:\n  ${packaged}\ninstalled under /usr:\n  ${installed}")
endif()
foreach(expected usr/bin/corvanta usr/bin/corvanta-newdb usr/bin/corvanta-check usr/bin/corvanta-copy
                 usr/bin/corvanta-key
                 usr/libexec/corvanta/corvanta-start usr/share/applications/corvanta.desktop
                 usr/share/icons/hicolor/scalable/apps/corvanta.svg usr/share/icons/hicolor/48x48/apps/corvanta.png
                 usr/share/icons/hicolor/256x256/apps/corvanta.png
                 usr/share/metainfo/org.corvanta.Corvanta.metainfo.xml usr/share/man/man1/corvanta.1.gz
                 usr/share/man/man1/corvanta-newdb.1.gz usr/share/man/man1/corvanta-check.1.gz
                 usr/share/man/man1/corvanta-copy.1.gz usr/share/man/man1/corvanta-key.1.gz)
  list(FIND packaged "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package lacks ${expected}:\n  ${packaged}")
  endif()
endforeach()

# The menu entry starts the packaged start, which runs the packaged programs.
set(root "${WORK}/root")
file(STRINGS "${root}/usr/share/applications/corvanta.desktop" entry)
list(FIND entry "Exec=\"/usr/libexec/corvanta/corvanta-start\"" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the menu entry does not start /usr/libexec/corvanta/corvanta-start:\n${entry}")
endif()
file(STRINGS "${root}/usr/libexec/corvanta/corvanta-start" start)
list(FIND start "bin='/usr/bin'" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the start does not run the programs of /usr/bin:\n${start}")
endif()
run(desktop-file-validate "${root}/usr/share/applications/corvanta.desktop")

# The AppStream metadata validates as shipped, and as it is with a screenshot named.
run(appstreamcli validate --no-net "${root}/usr/share/metainfo/org.corvanta.Corvanta.metainfo.xml")
include("${SOURCE}/resources/metainfo.cmake")
corvanta_write_metainfo("${SOURCE}/resources/corvanta.metainfo.xml.in" "${WORK}/with-screenshot.metainfo.xml"
                        "https://pictures.test/main-window-wide.png")
file(READ "${WORK}/with-screenshot.metainfo.xml" withScreenshot)
if(NOT withScreenshot MATCHES "<image>https://pictures.test/main-window-wide.png</image>")
  message(FATAL_ERROR "no screenshot named:\n${withScreenshot}")
endif()
run(appstreamcli validate --no-net "${WORK}/with-screenshot.metainfo.xml")

# The manual pages: each names its program and reads without a warning.
foreach(page corvanta corvanta-newdb corvanta-check corvanta-copy corvanta-key)
  execute_process(COMMAND gzip -dc "${root}/usr/share/man/man1/${page}.1.gz"
                  COMMAND groff -man -Tutf8 -P-cbou -ww
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
  string(TOUPPER "${page}" title)
  if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "" OR NOT text MATCHES "${title}\\(1\\)" OR
     NOT text MATCHES "NAME[ \n]+${page} ")
    message(FATAL_ERROR "the manual page ${page}(1): exit ${rc}\n${warnings}\n${text}")
  endif()
endforeach()

# The packaged programs run (without a display, as their version is all that is asked).
set(noDisplay "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM)
foreach(program corvanta corvanta-newdb corvanta-check corvanta-copy corvanta-key)
  run(${noDisplay} "${root}/usr/bin/${program}" --version)
  if(NOT out STREQUAL "${program} ${VERSION}\n")
    message(FATAL_ERROR "${program} --version: \"${out}\"")
  endif()
endforeach()
