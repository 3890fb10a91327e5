# The reader compiled to WebAssembly. The program throws where DOS would
# have ended it, so exceptions are caught, as JavaScript exceptions (the
# wasm ones do not survive the asynchronous waits of the page build).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# Without it xmp.h includes emscripten.h inside its extern "C" block.
add_compile_definitions(XMP_SYM_VISIBILITY)
if(NOT VELMORAX_HOST_BUILD)
  message(FATAL_ERROR "a browser build needs VELMORAX_HOST_BUILD, the native build folder that made the issue")
endif()
