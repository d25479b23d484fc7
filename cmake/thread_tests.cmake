# The tests run under ThreadSanitizer (KOVRA_TSAN): those that start threads of the program's own
# (the dump load's read-ahead workers, the relay worker and the exchange that drives it), each
# test program run once over its filter. Any report ends the program with a failure.
set(KOVRA_THREAD_TESTS
    "analyser_tests|*"
    "datasource_tests|*"
    "server_tests|*")
foreach(entry IN LISTS KOVRA_THREAD_TESTS)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 program)
  list(GET parts 1 filter)
  # setarch -R: the runtime needs the fixed memory layout that a high address randomisation breaks.
  add_test(NAME ${program}_threads
           COMMAND setarch -R $<TARGET_FILE:${program}> --gtest_filter=${filter}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${program}_threads PROPERTIES
                       ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:exitcode=66"
                       TIMEOUT 600)
endforeach()
