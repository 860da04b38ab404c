# Run by the base_thread_safety_analysis test (cmake -P): compiles base/compile_checks/unguarded_access.cpp
# with the thread-safety analysis as errors and passes only when clang rejects exactly the four misuses it
# holds. Arguments: -DCOMPILER=... -DSOURCE_DIR=...
execute_process(
  COMMAND ${COMPILER} -std=c++20 -fsyntax-only -Wthread-safety -Werror=thread-safety -I${SOURCE_DIR}
          ${SOURCE_DIR}/base/compile_checks/unguarded_access.cpp
  RESULT_VARIABLE _result
  OUTPUT_VARIABLE _output
  ERROR_VARIABLE _output)
if(_result EQUAL 0)
  message(FATAL_ERROR "The thread-safety analysis accepted unguarded accesses:\n${_output}")
endif()
foreach(_expected
        "reading variable 'count' requires holding mutex"
        "writing variable 'table' requires holding mutex 's.tableLock' exclusively"
        "reading the value pointed to by 'slot' requires holding mutex"
        "calling function 'AddLocked' requires holding mutex"
        "4 errors generated")
  string(FIND "${_output}" "${_expected}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "Expected \"${_expected}\" from the compiler, got:\n${_output}")
  endif()
endforeach()
