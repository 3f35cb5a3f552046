# Makes the man page from the program's own --help text.
#   cmake -DEXE=<quorvel> -DTEMPLATE=<quorvel.6.in> -DOUT=<quorvel.6> -DPROJECT_VERSION=<v> -P man.cmake
# The help text names the default store path of whoever runs it; run it with HOME=~ so the page
# says ~ instead of the builder's home.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_DATA_HOME HOME=~ ASAN_OPTIONS=detect_leaks=0
                        ${EXE} --help
                OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} --help failed: ${status}")
endif()
string(REPLACE "\\" "\\\\" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "\n$" "" help "${help}")
# A ";" in the help would split a CMake list: it travels as a control character until the end.
string(ASCII 1 semicolon)
string(REPLACE ";" "${semicolon}" help "${help}")
string(REPLACE "\n" ";" lines "${help}")
set(SYNOPSIS "")
set(OPTIONS "")
foreach(line IN LISTS lines)
  if(line MATCHES "^usage: [^ ]+ (.*)$")
    set(SYNOPSIS "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ].*[^ ])   +(.*)$")
    string(APPEND OPTIONS ".TP\n.B ${CMAKE_MATCH_1}\n${CMAKE_MATCH_2}\n")
  elseif(line MATCHES "^     +([^ ].*)$" AND NOT OPTIONS STREQUAL "")
    # A continuation of the option above: a sentence of its own in the page.
    string(APPEND OPTIONS ".br\n${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(SYNOPSIS STREQUAL "" OR OPTIONS STREQUAL "")
  message(FATAL_ERROR "the --help text of ${EXE} has no usage line or no options")
endif()
string(REGEX REPLACE "\n$" "" OPTIONS "${OPTIONS}")
string(REPLACE "${semicolon}" ";" SYNOPSIS "${SYNOPSIS}")
string(REPLACE "${semicolon}" ";" OPTIONS "${OPTIONS}")
configure_file(${TEMPLATE} ${OUT} @ONLY)
