# Runs each build of a deterministic replay and requires one digest from all of them; each build
# already runs the replay twice and fails when its own two digests differ.
# Run as: cmake -DPROGRAMS="a|b|c" -P replay_builds.cmake
string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")
set(seen "")
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ${program} OUTPUT_VARIABLE out RESULT_VARIABLE rc
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${program} gave two digests in one run: ${out}")
  endif()
  if(NOT out MATCHES "^[0-9a-f]+ [0-9a-f]+ [0-9]+$")
    message(FATAL_ERROR "${program} printed no digest: ${out}")
  endif()
  message(STATUS "${program}: ${out}")
  if(seen STREQUAL "")
    set(seen "${out}")
  elseif(NOT seen STREQUAL out)
    message(FATAL_ERROR "the builds differ: ${seen} against ${out} from ${program}")
  endif()
endforeach()
list(LENGTH PROGRAMS count)
message(STATUS "${count} builds give ${seen}")
