# Builds and runs the example game of examples/avatar_game as a game team would take kelo in,
# with the Release build type:
#   MODE=package      kelo's build tree is installed into a fresh prefix and the game finds it
#                     with find_package(kelo 0.1 CONFIG REQUIRED);
#   MODE=subproject   the game builds kelo from source with add_subdirectory, which must give it
#                     the libraries and none of kelo's tests.
# cmake -DMODE=... -DKELO_SOURCE=... -DKELO_BUILD=... -DWORK=... -DGENERATOR=... -DCXX=...
#       [-DMAKE_PROGRAM=...] -P build_example_game.cmake

foreach(required MODE KELO_SOURCE KELO_BUILD WORK GENERATOR CXX)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "build_example_game: ${required} is not given")
    endif()
endforeach()

function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "example game (${MODE}): ${what} failed (${status})")
    endif()
endfunction()

cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
if(cores GREATER 6)
    set(cores 6)
endif()

set(game_build ${WORK}/game)
set(configure ${CMAKE_COMMAND} -S ${KELO_SOURCE}/examples/avatar_game -B ${game_build} -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CXX})
if(MAKE_PROGRAM)
    list(APPEND configure -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
endif()

if(MODE STREQUAL "package")
    set(prefix ${WORK}/prefix)
    file(REMOVE_RECURSE ${prefix} ${game_build})
    run("installing kelo" ${CMAKE_COMMAND} --install ${KELO_BUILD} --prefix ${prefix})
    foreach(installed bin/kelo lib/cmake/kelo/keloConfig.cmake lib/cmake/kelo/keloConfigVersion.cmake
            include/avatar/avatar_definition.h include/platform/world.h share/kelo/assets/races.json)
        if(NOT EXISTS ${prefix}/${installed})
            message(FATAL_ERROR "example game (package): the install has no ${installed}")
        endif()
    endforeach()
    # Only the prefix: a package found anywhere else would prove nothing.
    run("configuring the game" ${configure} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
    run("the installed kelo --version" ${prefix}/bin/kelo --version)
elseif(MODE STREQUAL "subproject")
    # The game's build folder is kept between runs, so a second run rebuilds only what changed.
    run("configuring the game" ${configure} -DKELO_SOURCE=${KELO_SOURCE})
    if(EXISTS ${game_build}/kelo/tests)
        message(FATAL_ERROR "example game (subproject): kelo's tests came into the game's build")
    endif()
else()
    message(FATAL_ERROR "build_example_game: MODE is package or subproject, not \"${MODE}\"")
endif()

run("building the game" ${CMAKE_COMMAND} --build ${game_build} --target avatar_game --parallel ${cores})
run("running the game" ${game_build}/avatar_game)
