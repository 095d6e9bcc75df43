# The cross build's view of the header-only libraries Debian installs for Linux (Boost,
# nlohmann-json, RapidJSON): a folder of the build holding a link to each, so that the cross compiler
# never sees the rest of /usr/include, and package files that find_package() reads there.
# GoogleTest is built from Debian's sources.
set(VELMORIN_CROSS_INCLUDE ${CMAKE_BINARY_DIR}/cross-include)
file(MAKE_DIRECTORY ${VELMORIN_CROSS_INCLUDE})
foreach(dir boost nlohmann rapidjson)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/build-windows, which installs it")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${VELMORIN_CROSS_INCLUDE}/${dir} SYMBOLIC)
endforeach()
# Linux finds these in /usr/include; every target of the cross build sees the same three.
include_directories(SYSTEM ${VELMORIN_CROSS_INCLUDE})
set(Boost_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE PATH "" FORCE)
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE PATH "" FORCE)

if(VELMORIN_TESTS)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # googletest's own build names its targets GTest::gtest, GTest::gtest_main, GTest::gmock.
  set(GTest_FOUND TRUE)
endif()
