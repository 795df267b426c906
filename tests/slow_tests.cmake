# Read by ctest after the discovered tests: gives the label slow to the tests
# that take seconds (the program run through its pauses, in tmux, beside the
# Windows build, or once per failing call), so that `ctest -LE slow` is a
# quick loop. Their names are known only here, once discovered; the labels
# given replace those the test had.
function(label_tests tests pattern labels)
  foreach(name IN LISTS tests)
    if(name MATCHES "${pattern}")
      set_tests_properties("${name}" PROPERTIES LABELS "${labels}")
    endif()
  endforeach()
endfunction()

label_tests("${qvsum_tests_TESTS}" "^FaultSweepTest\\." "unit;slow")
label_tests("${qvsum_oom_tests_TESTS}" "^OutOfMemorySweepTest\\." slow)
label_tests("${qvsum_terminal_tests_TESTS}" "." slow)
label_tests("${qvsum_windows_tests_TESTS}" "." slow)
label_tests("${qvsum_e2e_tests_TESTS}"
  "^(ConcurrentRuns|PlantedLinks|LineEndsTest|Logs/SmallStackTest)\\.|^Interruption\\.EverySignal|^WholeJobTest\\.(AppendsBoth|CountsBeyond)|^CommandLineTest\\.(DashReadsTheLog|FailureLineNames)"
  slow)
