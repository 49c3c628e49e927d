# What `cmake --install` puts where, in the usual GNU places under the prefix:
#   lib/                    the game's libraries, one per folder (libkelo_<name>.a)
#   include/<folder>/       their headers, included as in the tree ("avatar/avatar_definition.h")
#   share/kelo/assets/      the built-in assets (the libraries also carry them compiled in)
#   bin/kelo                the command
#   lib/cmake/kelo/         the package, so a game writes find_package(kelo 0.1 CONFIG REQUIRED)
#                           and links kelo::kelo or single folders (kelo::avatar, ...)
# Every library kelo_library() made is installed: a new game folder needs no line here.

include(CMakePackageConfigHelpers)

set(KELO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/kelo
    CACHE STRING "Where the kelo package files go, below the prefix")
set(KELO_INSTALL_ASSETSDIR ${CMAKE_INSTALL_DATADIR}/kelo/assets)

get_property(kelo_installed_libraries GLOBAL PROPERTY KELO_LIBRARIES)
install(TARGETS ${kelo_installed_libraries} kelo_game
    EXPORT keloTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT keloTargets NAMESPACE kelo:: DESTINATION ${KELO_INSTALL_CMAKEDIR})

file(GLOB kelo_asset_files ${PROJECT_SOURCE_DIR}/assets/*.json)
install(FILES ${kelo_asset_files} DESTINATION ${KELO_INSTALL_ASSETSDIR})

if(TARGET kelo)
    install(TARGETS kelo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

get_property(KELO_PACKAGE_DEPENDENCIES GLOBAL PROPERTY KELO_PACKAGE_DEPENDENCIES)
list(REMOVE_DUPLICATES KELO_PACKAGE_DEPENDENCIES)
list(JOIN KELO_PACKAGE_DEPENDENCIES "\n" KELO_PACKAGE_DEPENDENCIES)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/keloConfig.cmake.in
    ${PROJECT_BINARY_DIR}/keloConfig.cmake
    INSTALL_DESTINATION ${KELO_INSTALL_CMAKEDIR}
    PATH_VARS KELO_INSTALL_ASSETSDIR)
# Before 1.0 a minor version may change the interface: 0.1 takes any 0.1.x.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/keloConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/keloConfig.cmake ${PROJECT_BINARY_DIR}/keloConfigVersion.cmake
    DESTINATION ${KELO_INSTALL_CMAKEDIR})
