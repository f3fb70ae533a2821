# web.cmake - the browser page: festo compiled by emscripten into festo.js and festo.wasm,
# staged with the page's own files in build-web/page/ (cmake --preset web; scripts/festo.sh web).
#
# Included from CMakeLists.txt when the compiler is emscripten's. The platform keeps its rooms;
# the parts that need a library the page has no build of are replaced by a file of the same
# room that the browser serves: the fibers and deep stacks (emscripten's fibers, on Asyncify),
# the PNG screenshot (the browser's encoder), the recording (the browser's media recorder).
# The web back end (backends/web.cpp) is linked in and registers itself as the display back
# end; there are no modules, no chart (--plot needs cairo) and no unit tests here.

# The 8x8 glyphs: the converter is a tool of the build machine, compiled with its own compiler.
set(FESTO_HOST_CXX c++ CACHE STRING "The build machine's C++ compiler, for the font converter")
set(hostTool ${CMAKE_BINARY_DIR}/host/psf2cpp)
set(FONT_CPP ${CMAKE_BINARY_DIR}/generated/font8x8.cpp)
add_custom_command(OUTPUT ${hostTool}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${FESTO_HOST_CXX} -std=c++20 -O1 -o ${hostTool} ${CMAKE_SOURCE_DIR}/tools/psf2cpp.cpp -lz
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/psf2cpp.cpp
  COMMENT "Building the font converter for the build machine" VERBATIM)
add_custom_command(OUTPUT ${FONT_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${hostTool} ${FESTO_FONT} ${FONT_CPP}
  DEPENDS ${hostTool} ${FESTO_FONT}
  COMMENT "Converting ${FESTO_FONT} to code page 437 glyphs" VERBATIM)

# CLI11 is headers only: its folder alone, not the build machine's /usr/include.
find_path(CLI11_HEADERS CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(cliInclude ${CMAKE_BINARY_DIR}/cli11)
file(MAKE_DIRECTORY ${cliInclude})
file(CREATE_LINK ${CLI11_HEADERS}/CLI ${cliInclude}/CLI SYMBOLIC)

set(PLATFORM_DIR ${CMAKE_SOURCE_DIR}/src/platform)
set(PLATFORM_ROOMS graphics system view backends)  # lowest first
set(PLATFORM_PRIVATE_DIRS ${PLATFORM_DIR}/backends ${PLATFORM_DIR}/view ${PLATFORM_DIR}/system ${PLATFORM_DIR}/graphics)
# Native files and the page's files that stand in for them.
set(nativeOnly ${PLATFORM_DIR}/system/stacks.cpp ${PLATFORM_DIR}/system/png_codec.cpp
    ${PLATFORM_DIR}/system/module_loader.cpp ${PLATFORM_DIR}/view/gif_recorder.cpp
    ${PLATFORM_DIR}/view/recording.cpp ${PLATFORM_DIR}/backends/window.cpp ${PLATFORM_DIR}/backends/page_words.cpp)
file(GLOB windowParts CONFIGURE_DEPENDS ${PLATFORM_DIR}/backends/window_*.cpp)
list(APPEND nativeOnly ${windowParts})
set(webOnly ${PLATFORM_DIR}/system/stacks_web.cpp ${PLATFORM_DIR}/system/png_web.cpp
    ${PLATFORM_DIR}/system/modules_web.cpp ${PLATFORM_DIR}/view/recording_web.cpp ${PLATFORM_DIR}/backends/web.cpp)

set(roomsBelow "")
set(platformObjects "")
foreach(room ${PLATFORM_ROOMS})
  file(GLOB roomSources CONFIGURE_DEPENDS ${PLATFORM_DIR}/${room}/*.cpp)
  list(REMOVE_ITEM roomSources ${nativeOnly})
  add_library(festo_platform_${room} OBJECT ${roomSources})
  target_include_directories(festo_platform_${room} PRIVATE ${PLATFORM_DIR}/${room} ${roomsBelow} ${PLATFORM_DIR}/public)
  list(PREPEND roomsBelow ${PLATFORM_DIR}/${room})
  list(APPEND platformObjects $<TARGET_OBJECTS:festo_platform_${room}>)
endforeach()
target_sources(festo_platform_graphics PRIVATE ${FONT_CPP})

# The web back end registers itself from a namespace-scope initialiser; a static library would
# drop its object, which nothing names, so the platform is one object library's worth of files.
add_library(festo_platform INTERFACE)
target_sources(festo_platform INTERFACE ${platformObjects})
target_include_directories(festo_platform INTERFACE ${PLATFORM_DIR}/public)

include(cmake/program_libraries.cmake)
target_include_directories(festo_app SYSTEM PUBLIC ${cliInclude})
# The command line's parser reports by exceptions, caught in the parse; emscripten leaves them
# out unless asked. Only there: a wait never happens inside it, and Asyncify cannot unwind
# through the calls that catching makes.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/app/options.cpp PROPERTIES COMPILE_OPTIONS -fexceptions)

add_executable(festo src/app/main.cpp)
target_link_libraries(festo PRIVATE festo_app)
# Asyncify lets a wait hand the browser its turn in the middle of a fill, and carries the
# fibers: each stack of a deep recursion is a fiber of its own (stacks_web.cpp). The page starts
# the program itself, with the URL's options as its arguments (web/page.js), and at its end
# leaves it asleep in exit rather than throw through the page.
target_link_options(festo PRIVATE -fexceptions -sASYNCIFY -sASYNCIFY_IMPORTS=[env.exit,wasi_snapshot_preview1.proc_exit] -sASYNCIFY_STACK_SIZE=1048576 -sALLOW_MEMORY_GROWTH=1
                    -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=4194304 -sEXIT_RUNTIME=1 -sINVOKE_RUN=0
                    -sEXPORTED_RUNTIME_METHODS=callMain,FS -sENVIRONMENT=web -sMODULARIZE=0)
set_target_properties(festo PROPERTIES SUFFIX ".js")

# The page's own files and the program's, alone in build-web/page/ (stage_page.cmake): what
# scripts/festo.sh web serves and what is published.
set(pageSources index.html page.js sw.js manifest.webmanifest icon.png)
list(TRANSFORM pageSources PREPEND ${CMAKE_SOURCE_DIR}/web/)
set(pageStamp ${CMAKE_BINARY_DIR}/page.stamp)
add_custom_command(OUTPUT ${pageStamp}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DBUILD_DIR=${CMAKE_BINARY_DIR}
          -DSTAGE_DIR=${CMAKE_BINARY_DIR}/page -P ${CMAKE_SOURCE_DIR}/cmake/stage_page.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${pageStamp}
  DEPENDS festo ${pageSources} ${CMAKE_SOURCE_DIR}/cmake/stage_page.cmake
  COMMENT "Staging the page in page/" VERBATIM)
add_custom_target(festo_page ALL DEPENDS ${pageStamp})
