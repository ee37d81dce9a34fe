# Writes an empty picture database into DIR unless one is there already.
if(NOT EXISTS "${DIR}/Corvanta.mdb")
  execute_process(COMMAND "${NEWDB}" "${DIR}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "corvanta-newdb failed")
  endif()
endif()
