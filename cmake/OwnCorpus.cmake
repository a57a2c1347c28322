# cmake -DSOURCE=<project> -DOUT=<folder> -DOBJECTS=<a|b|...> -P OwnCorpus.cmake
# Writes the project's own stand-in for the Canterbury corpus: files of the same kinds, each made of the
# project's own files (text files joined, the engine's TCompress object file copied).
file(MAKE_DIRECTORY ${OUT})

function(join name)
    set(text "")
    foreach(pattern ${ARGN})
        file(GLOB files LIST_DIRECTORIES false ${SOURCE}/${pattern})
        list(SORT files)
        foreach(file ${files})
            file(READ ${file} part)
            string(APPEND text "${part}")
        endforeach()
    endforeach()
    file(WRITE ${OUT}/${name}.new "${text}")
    file(COPY_FILE ${OUT}/${name}.new ${OUT}/${name} ONLY_IF_DIFFERENT)
    file(REMOVE ${OUT}/${name}.new)
endfunction()

join(readme.txt README.md)                                   # English text
join(engine.cpp engine/*.h engine/*.cpp)                      # C++ source
join(platform.cpp platform/vcl/*.cpp)
join(tests.cpp tests/mainwindow/*.cpp)
join(scripts.sh scripts/run scripts/test scripts/fuzz scripts/bench tests/*.sh)  # shell
join(servers.py tests/mail/servers/*.py)                      # Python
join(forms.ui resources/forms/*.ui)                           # XML markup
join(images.svg resources/images/*.svg)
join(letter.eml tests/data/*.eml)                             # mail

# A repetitive text: one line over and over.
string(REPEAT "Quorvelix keeps short texts private. " 2000 repeated)
file(WRITE ${OUT}/repetitive.txt.new "${repeated}")
file(COPY_FILE ${OUT}/repetitive.txt.new ${OUT}/repetitive.txt ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}/repetitive.txt.new)

# A binary: the engine's compressor as the compiler made it.
string(REPLACE "|" ";" objects "${OBJECTS}")
foreach(object ${objects})
    if(object MATCHES "/TCompress\\.cpp\\.o$")
        file(COPY_FILE ${object} ${OUT}/TCompress.o ONLY_IF_DIFFERENT)
    endif()
endforeach()
if(NOT EXISTS ${OUT}/TCompress.o)
    message(FATAL_ERROR "own corpus: the engine's TCompress object file was not among ${OBJECTS}")
endif()
