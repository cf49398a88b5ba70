# Warnings are errors on our own code; third-party headers come in as SYSTEM includes.
function(brakmor_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # g++ 12 reports false positives on std::variant/optional at -O2 and above.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized -Wno-dangling-reference -Wno-restrict)
  endif()
endfunction()
