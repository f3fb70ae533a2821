# fill_sources.cmake - the fills' own text, for the code pane: FILL_SOURCES_CPP, generated from
# each src/fill/fill_*.cpp file but the table by cmake/embed_sources.cmake. Included by the
# program's build and the page's.
file(GLOB FILL_FILES CONFIGURE_DEPENDS src/fill/fill_*.cpp)
list(REMOVE_ITEM FILL_FILES ${CMAKE_SOURCE_DIR}/src/fill/fill_table.cpp)
set(FILL_SOURCES_CPP ${CMAKE_BINARY_DIR}/generated/fill_sources.cpp)
add_custom_command(OUTPUT ${FILL_SOURCES_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${FILL_SOURCES_CPP} -DHEADER=fill_sources.h "-DFILES=${FILL_FILES}"
          -P ${CMAKE_SOURCE_DIR}/cmake/embed_sources.cmake
  DEPENDS ${FILL_FILES} ${CMAKE_SOURCE_DIR}/cmake/embed_sources.cmake
  COMMENT "Embedding the fills' source text" VERBATIM)
