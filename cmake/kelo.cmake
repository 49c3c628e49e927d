# Shared build rules. Every folder of the game is one static library named kelo_<name>, also
# known as kelo::<name>; every folder under tests/ is one GoogleTest executable named
# test_<name>. The folders include each other by their path from the project's root
# ("platform/world.h"), so the root is every library's include directory.

include(GNUInstallDirs)

set(KELO_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual)
# clang (the fuzz build) has no -Wshadow=local.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND KELO_WARNINGS -Wshadow=local)
endif()
if(KELO_WERROR)
    list(APPEND KELO_WARNINGS -Werror)
endif()

if(KELO_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(KELO_SANITIZE)
    # Programming-mistake checks (platform/assert.h) are on in every sanitizer build.
    add_compile_definitions(KELO_ASSERTS=1)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# What the libraries link from outside kelo is found through these two, never find_package or
# pkg_check_modules alone: each also records how the installed package finds it again for a
# game (keloConfig.cmake runs the recorded lines), so no list of dependencies is kept by hand.
# kelo_find_package(<package> [args...]): find_package(<package> [args...] REQUIRED).
macro(kelo_find_package package)
    find_package(${package} ${ARGN} REQUIRED)
    string(JOIN " " kelo_dependency_args ${package} ${ARGN})
    set_property(GLOBAL APPEND PROPERTY KELO_PACKAGE_DEPENDENCIES "find_dependency(${kelo_dependency_args})")
endmacro()

# kelo_find_pkg_config(<prefix> <module>): the pkg-config module as the target PkgConfig::<prefix>.
macro(kelo_find_pkg_config prefix module)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${module})
    set_property(GLOBAL APPEND PROPERTY KELO_PACKAGE_DEPENDENCIES
        "find_dependency(PkgConfig)
if(NOT TARGET PkgConfig::${prefix})
    pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${module})
endif()
if(NOT TARGET PkgConfig::${prefix})
    set(kelo_FOUND FALSE)
    set(kelo_NOT_FOUND_MESSAGE \"kelo needs the pkg-config module ${module}, which was not found\")
    return()
endif()")
endmacro()

# kelo_library(<name> [DEPS <targets>...]): the library kelo_<name> (alias kelo::<name>) of every
# .cpp file below the current folder, leaving out subfolders that are libraries of their own
# (those with a CMakeLists.txt), with the folder's headers as its public headers. DEPS are the
# libraries whose headers it includes.
function(kelo_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    set(target kelo_${name})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB_RECURSE own_libraries CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(list_file IN LISTS own_libraries)
        get_filename_component(subfolder ${list_file} DIRECTORY)
        list(FILTER sources EXCLUDE REGEX "^${subfolder}/")
        list(FILTER headers EXCLUDE REGEX "^${subfolder}/")
    endforeach()
    if(sources)
        add_library(${target} STATIC ${sources})
        set(usage PUBLIC)
        target_compile_options(${target} PRIVATE ${KELO_WARNINGS})
    else()
        # A folder of headers only.
        add_library(${target} INTERFACE)
        set(usage INTERFACE)
    endif()
    # The headers are installed as they are included: by their path from the project's root.
    target_sources(${target} ${usage} FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR} FILES ${headers})
    target_include_directories(${target} ${usage} $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                               $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_compile_features(${target} ${usage} cxx_std_20)
    target_link_libraries(${target} ${usage} ${ARG_DEPS})
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
    add_library(kelo::${name} ALIAS ${target})
    set_property(GLOBAL APPEND PROPERTY KELO_LIBRARIES ${target})
endfunction()

# kelo_tests(<name> [FOLDER <path>] [EXCLUDE <subfolders>...] [DEPS <targets>...]): the test
# executable test_<name> of the .cpp files below tests/<FOLDER> (tests/<name> by default), leaving
# out the subfolders that have an executable of their own. DEPS are what the tests include: the
# folder under test and the folders its fixtures build on.
function(kelo_tests name)
    cmake_parse_arguments(ARG "" "FOLDER" "EXCLUDE;DEPS" ${ARGN})
    if(NOT ARG_FOLDER)
        set(ARG_FOLDER ${name})
    endif()
    set(root ${PROJECT_SOURCE_DIR}/tests/${ARG_FOLDER})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${root}/*.cpp)
    foreach(subfolder IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "^${root}/${subfolder}/")
    endforeach()
    if(NOT sources)
        return()
    endif()
    add_executable(test_${name} ${sources})
    target_compile_options(test_${name} PRIVATE ${KELO_WARNINGS})
    target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} kelo_test_support kelo_allocation_counter
                          GTest::gtest GTest::gtest_main GTest::gmock)
    gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "KELO_TEST_TMP=${PROJECT_BINARY_DIR}/test-tmp")
endfunction()
