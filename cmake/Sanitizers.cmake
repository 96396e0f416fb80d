# AddressSanitizer + UndefinedBehaviorSanitizer for the whole build.
if(QELCHRONO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# Fuzzing build: every library gets coverage instrumentation and the sanitizers;
# the fuzz targets link the libFuzzer driver themselves.
if(QELCHRONO_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer for the whole build, so that the library's own code is
# instrumented too; CI builds only the concurrency test this way. It cannot
# share a build with AddressSanitizer.
option(QELCHRONO_TSAN "Build with ThreadSanitizer (CI: the concurrency test)" OFF)
if(QELCHRONO_TSAN)
  if(QELCHRONO_SANITIZE OR QELCHRONO_BUILD_FUZZ)
    message(FATAL_ERROR "QELCHRONO_TSAN cannot be combined with QELCHRONO_SANITIZE or QELCHRONO_BUILD_FUZZ")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=thread)
endif()
