# GoogleTest for this target: the installed package, or else built here from
# Debian's googletest sources, as for a -m32 build on a 64-bit machine (the
# i386 library does not install beside the amd64 one).
set(K40X_GTEST_SOURCE /usr/src/googletest CACHE PATH
  "GoogleTest sources, built when no GoogleTest package for this target is installed")
find_package(GTest QUIET)
if(NOT GTest_FOUND)
  if(NOT EXISTS ${K40X_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest for this target: install its libgtest-dev, "
      "or the googletest sources into K40X_GTEST_SOURCE (${K40X_GTEST_SOURCE})")
  endif()
  message(STATUS "GoogleTest: building it from ${K40X_GTEST_SOURCE}")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${K40X_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # Its own code, not ours: none of our warning flags.
  set_property(TARGET gtest gtest_main APPEND PROPERTY COMPILE_OPTIONS -w)
  if(NOT TARGET GTest::gtest)  # older sources define no namespaced names
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()
