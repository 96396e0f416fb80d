# Project-wide warning flags, applied per target with qelchrono_warnings().
function(qelchrono_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
    -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
    -Wformat=2)
  if(QELCHRONO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
