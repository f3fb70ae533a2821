# program_libraries.cmake - the containers, the fills and the application, each a library over
# the one below it and the platform (festo_platform, declared before), for the program and for
# the browser page (cmake/web.cmake) alike. The application's parser (CLI11) is the includer's
# to add: a package natively, a folder of headers in the page.
file(GLOB CONTAINER_SOURCES CONFIGURE_DEPENDS src/containers/*.cpp)
add_library(festo_containers STATIC ${CONTAINER_SOURCES})
target_include_directories(festo_containers PUBLIC src/containers)
target_link_libraries(festo_containers PUBLIC festo_platform)

file(GLOB ENGINE_SOURCES CONFIGURE_DEPENDS src/engine/*.cpp)
include(cmake/fill_sources.cmake)
add_library(festo_engine STATIC ${ENGINE_SOURCES} ${FILL_SOURCES_CPP})
target_include_directories(festo_engine PUBLIC src/engine)
target_link_libraries(festo_engine PUBLIC festo_containers)

file(GLOB FILL_SOURCES CONFIGURE_DEPENDS src/fill/*.cpp)
add_library(festo_fill STATIC ${FILL_SOURCES})
target_include_directories(festo_fill PUBLIC src/fill)
target_link_libraries(festo_fill PUBLIC festo_engine)

file(GLOB APP_SOURCES CONFIGURE_DEPENDS src/app/*.cpp)
list(REMOVE_ITEM APP_SOURCES ${CMAKE_SOURCE_DIR}/src/app/main.cpp ${CMAKE_SOURCE_DIR}/src/app/chart.cpp)
add_library(festo_app STATIC ${APP_SOURCES})
target_include_directories(festo_app PUBLIC src/app)
target_link_libraries(festo_app PUBLIC festo_fill)
target_compile_definitions(festo_app PRIVATE FESTO_VERSION="${PROJECT_VERSION}")
