# orlu_add_client_program_test(NAME source.cc... [SERIAL]): a test of the
# client program, label e2e, over the program fixture (client/testing).
function(orlu_add_client_program_test name)
  cmake_parse_arguments(P "SERIAL" "" "" ${ARGN})
  set(serial)
  if(P_SERIAL)
    set(serial SERIAL)
  endif()
  orlu_add_test(${name} LABEL e2e ${serial}
    SOURCES ${P_UNPARSED_ARGUMENTS}
    LIBS orlu_client_program_testing)
endfunction()
