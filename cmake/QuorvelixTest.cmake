# One place that registers a test: the executable, its CTest entry and the headless environment.
find_package(Qt6 REQUIRED COMPONENTS Core Test)


function(quorvelix_add_test name)
    cmake_parse_arguments(ARG "NO_TEST" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(${name} PRIVATE QUORVELIX_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
    quorvelix_use_corpus(${name})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    # NO_TEST: the caller runs the program in CTest entries of its own.
    if(ARG_NO_TEST)
        return()
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set(timeout 600) # room for a wait that runs out and its failure, told in its own words
    if(ARG_TIMEOUT)
        set(timeout ${ARG_TIMEOUT})
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUORVELIX_NO_MODAL=1")
endfunction()
