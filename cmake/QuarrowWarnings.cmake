# Warnings for product and test code; third-party code does not link this.
add_library(quarrow_warnings INTERFACE)
target_compile_options(quarrow_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-qual
  -Wformat=2 -Wimplicit-fallthrough)
if(QUARROW_WARNINGS_AS_ERRORS)
  target_compile_options(quarrow_warnings INTERFACE -Werror)
endif()

# Sanitizers apply to everything in the build, so that the test framework
# and the code under test agree on the runtime.
if(QUARROW_SANITIZE)
  add_compile_options(-fsanitize=${QUARROW_SANITIZE} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${QUARROW_SANITIZE})
endif()
