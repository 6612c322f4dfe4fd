# The programs and the tests' support built with another toolchain, in a
# build tree of their own under this one; the tests stay on this machine
# and start what was built there through the toolchain's emulator.
include(ExternalProject)

# A toolchain file only sets variables: read here, they stay in this scope.
# The emulator runs its programs.
function(read_toolchain toolchain_file emulator)
    include(${toolchain_file})
    if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
        message(FATAL_ERROR "${toolchain_file} names no CMAKE_CROSSCOMPILING_EMULATOR to run its programs")
    endif()
    set(${emulator} "${CMAKE_CROSSCOMPILING_EMULATOR}" PARENT_SCOPE)
endfunction()

read_toolchain(${PROGRAMS_TOOLCHAIN_FILE} PROGRAMS_LAUNCHER)
set(cross_tree ${CMAKE_BINARY_DIR}/programs)

ExternalProject_Add(cross_programs
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${cross_tree}
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${PROGRAMS_TOOLCHAIN_FILE}
        -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
        -DWARNINGS_AS_ERRORS=${WARNINGS_AS_ERRORS}
        -DBUILD_TESTING=OFF
        -DBUILD_GRADER=OFF
        -DBUILD_TEST_SUPPORT=ON
        -DBUILD_BENCHMARKS=OFF
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)

# Where the tests find what they start, and what starts it.
set(SUITE_PROGRAM_DIR ${cross_tree}/bin)
set(SUITE_SUPPORT_DIR ${cross_tree}/harness/support)
set(SUITE_HELPER_DIR ${cross_tree}/tests/support)
set(SUITE_SUPPORT_TARGET cross_programs)
