# Shared build rules. Every folder of the game is one static library named kelo_<name>, also
# known as kelo::<name>; every folder under tests/ is one GoogleTest executable named
# test_<name>. The folders include each other by their path from the project's root
# ("platform/world.h"), so the root is every library's include directory.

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

# kelo_library(<name> [DEPS <targets>...]): the library kelo_<name> (alias kelo::<name>) of every
# .cpp file below the current folder, leaving out subfolders that are libraries of their own
# (those with a CMakeLists.txt). DEPS are the libraries whose headers it includes.
function(kelo_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    set(target kelo_${name})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB_RECURSE own_libraries CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    foreach(list_file IN LISTS own_libraries)
        get_filename_component(subfolder ${list_file} DIRECTORY)
        list(FILTER sources EXCLUDE REGEX "^${subfolder}/")
    endforeach()
    if(sources)
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
        target_compile_features(${target} PUBLIC cxx_std_20)
        target_compile_options(${target} PRIVATE ${KELO_WARNINGS})
        target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    else()
        # A folder of headers only.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
        target_compile_features(${target} INTERFACE cxx_std_20)
        target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    endif()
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
