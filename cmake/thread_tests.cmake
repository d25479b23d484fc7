# The tests run under ThreadSanitizer (KOVRA_TSAN): those that start threads of the program's own
# (the dump load's read-ahead workers, the relay worker and the exchange that drives it), each
# entry one run of a test program over its filter. A report ends the run with a failure.
# Entries: test name | test program | gtest filter.
set(KOVRA_THREAD_TESTS
    # Loads with read-ahead workers, and XML readers on threads of their own.
    "threads_dump_load|analyser_tests|DumpLoadThreads.*:DumpLoader.*:GeneratedDump.*:ModuleAccess.*:XmlReaderFiles.ReadersOneAfterAnotherAtOnceAndOnThreads"
    # The served base and the module registry load configurations with workers.
    "threads_served_base|datasource_tests|ServedBase.*:ListRequests.*:InfobaseListRequests.*:Infobase.*:Registry.*"
    # The relay worker under the relay pass. The memory ceilings of a huge reply and of a pass's
    # reply budget are left to the main test run: the sanitizer's shadow memory would count
    # against them here.
    "threads_relay|server_tests|RelayPassTest.*:RelayFaultsTest.*:RelayLinkTest.*:-RelayFaultsTest.AHugeReplyIsRefusedBeforeItIsReadWhole:RelayFaultsTest.QuestionsOfThirtyMegabytesWaitForTheirPassWithinTheBudget"
    # The exchange that starts, drives and stops the relay worker.
    "threads_exchange|server_tests|ExchangeTest.*:ExchangeRoadsTest.*")
# The programs these need, built by the one target kovra_thread_tests.
add_custom_target(kovra_thread_tests)
foreach(entry IN LISTS KOVRA_THREAD_TESTS)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 program)
  list(GET parts 2 filter)
  add_dependencies(kovra_thread_tests ${program})
  # setarch -R: the runtime needs a memory layout that a high address randomisation can break.
  add_test(NAME ${name}
           COMMAND setarch -R $<TARGET_FILE:${program}> --gtest_filter=${filter}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES
                       ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:exitcode=66"
                       TIMEOUT 900)
endforeach()
