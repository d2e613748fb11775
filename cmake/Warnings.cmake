# One place for warnings and floating-point rules; every target links tw_warnings.
add_library(tw_warnings INTERFACE)
add_library(tw::warnings ALIAS tw_warnings)
target_compile_options(tw_warnings INTERFACE
  -Wall -Wextra
  # The colour code rounds three-decimal ties; contraction into FMA would change them.
  -ffp-contract=off
  -fno-fast-math)

if(TW_SANITIZE)
  target_compile_options(tw_warnings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -O1 -g)
  target_link_options(tw_warnings INTERFACE -fsanitize=address,undefined)
endif()
