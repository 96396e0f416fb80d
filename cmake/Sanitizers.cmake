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
