# Fails when a folder below the windows includes a header of a folder above it: src/app knows every
# part; src/pictures, src/viewers and src/maintenance know the session and the look; the session and
# the look know only the libraries.
set(rules
  "session|app/|pictures/|viewers/|maintenance/"
  "look|app/|pictures/|viewers/|maintenance/|session/"
  "pictures|app/|viewers/|maintenance/"
  "viewers|app/|pictures/|maintenance/"
  "maintenance|app/|pictures/|viewers/")
set(failures "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(POP_FRONT parts folder)
  file(GLOB_RECURSE sources "${SRC}/${folder}/*.h" "${SRC}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include +\"")
    foreach(line IN LISTS includes)
      foreach(forbidden IN LISTS parts)
        if(line MATCHES "\"${forbidden}")
          string(APPEND failures "\n  ${source}: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "Headers included across the layers:${failures}")
endif()
