# Installation: the libraries (installed where they are defined), their
# pkg-config files and CMake packages (find_package(K406) gives K406::K406,
# find_package(K408) gives K408::K408), and the tools. The Debian packages
# are made from these rules (debian/).
# Included from the top level after every part is added, so it sees all
# targets. The panels install themselves (panel/).
include(CMakePackageConfigHelpers)

set(K40X_CMAKE_TEMPLATES ${CMAKE_CURRENT_LIST_DIR})

# The CMake package and pkg-config file of a library; the library and its
# header are installed (into the export set <target>Targets) where the
# target is defined.
function(k40x_package_library target description)
  string(TOLOWER ${target} lower)
  get_target_property(version ${target} VERSION)
  set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${target})
  install(EXPORT ${target}Targets NAMESPACE ${target}:: DESTINATION ${package_dir})

  set(K40X_PACKAGE ${target})
  configure_package_config_file(${K40X_CMAKE_TEMPLATES}/PackageConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${target}Config.cmake INSTALL_DESTINATION ${package_dir})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${target}ConfigVersion.cmake
    VERSION ${version} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}Config.cmake
                ${CMAKE_CURRENT_BINARY_DIR}/${target}ConfigVersion.cmake
          DESTINATION ${package_dir})

  # The .pc file finds the prefix from its own place, so an install with
  # --prefix or DESTDIR stays correct.
  set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  file(RELATIVE_PATH PC_PREFIX_FROM_PCFILEDIR /prefix/${pc_dir} /prefix)
  set(PC_NAME ${target})
  set(PC_LOWER ${lower})
  set(PC_DESCRIPTION "${description}")
  set(PC_VERSION ${version})
  configure_file(${K40X_CMAKE_TEMPLATES}/library.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${lower}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${lower}.pc DESTINATION ${pc_dir})
endfunction()

k40x_package_library(K406 "Driver library for the K406 and K408 analog output cards")
k40x_package_library(K408 "Legacy driver library for the K408 analog output card")

# The tools find the libraries next to their own prefix, wherever it is.
set(k40x_tools k40x)
if(TARGET k40x-sim)
  list(APPEND k40x_tools k40x-sim)
endif()
list(FIND CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES ${CMAKE_INSTALL_FULL_LIBDIR} system_libdir)
if(system_libdir EQUAL -1)
  set_target_properties(${k40x_tools} PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
endif()
install(TARGETS ${k40x_tools} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
