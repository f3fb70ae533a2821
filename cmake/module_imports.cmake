# module_imports.cmake - the dynamic list of the program's symbols that its modules use.
#
#   cmake -DNM=nm -DOUT=FILE -DMODULES="a.so;b.so" -P module_imports.cmake
#
# The modules (festo-window.so, festo-chart.so) bind to functions of the program as they load.
# Exporting every symbol of the program instead (ENABLE_EXPORTS) keeps link-time optimisation
# from treating the fill engine's functions as the program's own, and a recursive level's frame
# grows; so the program exports exactly what the modules ask for: every symbol they leave
# undefined (the C library's and SDL2's among them, which the program does not define and so
# does not export).
set(names "")
foreach(module ${MODULES})
  execute_process(COMMAND ${NM} -D --undefined-only --format=posix ${module}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not list ${module}")
  endif()
  string(REGEX MATCHALL "(^|\n)[^ \n]+" found "${listing}")
  foreach(name ${found})
    string(STRIP "${name}" name)
    string(REGEX REPLACE "@.*$" "" name "${name}")
    list(APPEND names "${name}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(text "{\n")
foreach(name ${names})
  string(APPEND text "  ${name};\n")
endforeach()
string(APPEND text "};\n")
# Written only when it changes, so that the program is linked again only then.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE ${OUT} "${text}")
endif()
