# The data that the engine's tests and the benchmarks read: the Canterbury corpus when it is beside the
# project (or QUORVELIX_CORPUS_DIR names it), else data of the project's own of the same kinds, made in the
# build folder: English text, source code, markup, a binary and a repetitive text.
find_path(QUORVELIX_CORPUS_DIR alice29.txt
    PATHS ENV QUORVELIX_CORPUS_DIR "${CMAKE_SOURCE_DIR}/../shared/corpus/canterbury"
    NO_DEFAULT_PATH DOC "Canterbury corpus folder (optional)")

if(QUORVELIX_CORPUS_DIR)
    set(QUORVELIX_CORPUS_FOLDER ${QUORVELIX_CORPUS_DIR})
    set(QUORVELIX_CORPUS_NAME "the Canterbury corpus")
    set(QUORVELIX_CORPUS_TEXT alice29.txt)
    set(QUORVELIX_CORPUS_BINARY ptt5)
    set(QUORVELIX_CORPUS_TEXTS "lcet10.txt|plrabn12.txt|alice29.txt")
else()
    set(QUORVELIX_CORPUS_FOLDER ${CMAKE_BINARY_DIR}/own-corpus)
    set(QUORVELIX_CORPUS_NAME "the project's own data (its README, sources, forms, pictures and an object file)")
    set(QUORVELIX_CORPUS_TEXT readme.txt)
    set(QUORVELIX_CORPUS_BINARY TCompress.o)
    set(QUORVELIX_CORPUS_TEXTS "readme.txt")
    message(STATUS "Canterbury corpus not found: tests and benchmarks use the project's own data")
endif()

# Makes the own data once the engine is built (its object file is the binary); nothing with the corpus.
function(quorvelix_corpus_target)
    add_custom_target(quorvelix_corpus ALL)
    if(QUORVELIX_CORPUS_DIR)
        return()
    endif()
    add_custom_command(TARGET quorvelix_corpus POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DOUT=${QUORVELIX_CORPUS_FOLDER}
            "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:quorvelix_engine>,|>" -P ${CMAKE_SOURCE_DIR}/cmake/OwnCorpus.cmake
        VERBATIM)
    add_dependencies(quorvelix_corpus quorvelix_engine)
endfunction()

# What a test or benchmark needs to find the data and say which it read.
function(quorvelix_use_corpus target)
    target_compile_definitions(${target} PRIVATE
        QUORVELIX_CORPUS_DIR="${QUORVELIX_CORPUS_FOLDER}"
        QUORVELIX_CORPUS_NAME="${QUORVELIX_CORPUS_NAME}"
        QUORVELIX_CORPUS_TEXT="${QUORVELIX_CORPUS_TEXT}"
        QUORVELIX_CORPUS_BINARY="${QUORVELIX_CORPUS_BINARY}"
        QUORVELIX_CORPUS_TEXTS="${QUORVELIX_CORPUS_TEXTS}")
    add_dependencies(${target} quorvelix_corpus)
endfunction()
