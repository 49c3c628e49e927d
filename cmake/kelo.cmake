# Shared build rules: every folder of the game is one static library named kelo_<folder>,
# and every folder under tests/ is one GoogleTest executable named test_<folder>.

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
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# kelo_library(<folder> [DEPS <targets>...]): all .cpp files below the folder.
function(kelo_library dir)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    if(NOT sources)
        # A folder of headers only.
        add_library(kelo_${dir} INTERFACE)
        target_include_directories(kelo_${dir} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(kelo_${dir} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(kelo_${dir} STATIC ${sources})
    target_include_directories(kelo_${dir} PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_options(kelo_${dir} PRIVATE ${KELO_WARNINGS})
    target_link_libraries(kelo_${dir} PUBLIC ${ARG_DEPS})
endfunction()

# kelo_tests(<folder> [DEPS <targets>...]): one test executable from tests/<folder>/*.cpp.
function(kelo_tests dir)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(test_${dir} ${sources})
    target_compile_options(test_${dir} PRIVATE ${KELO_WARNINGS})
    target_link_libraries(test_${dir} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(test_${dir} PRIVATE
        KELO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KELO_VECTORS_DIR="${CMAKE_SOURCE_DIR}/tests/vectors")
    gtest_discover_tests(test_${dir} DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "KELO_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
endfunction()
