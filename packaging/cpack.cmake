# The Debian package of the suite: the six programs, their manual pages,
# the changelog and the copyright file.
# Included once, at the end of the top-level CMakeLists.txt, so that every
# install rule of the project is known by then.

# The install target and cpack take what has been built and never start a
# build of their own, like cmake --install: a package made by a test must
# not rebuild the tree that other tests are running from.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME programmi-in-italiano)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Programmi in italiano")
# Whoever builds a package to hand out sets this to their own name and
# address: cmake -DPACKAGE_MAINTAINER="Nome Cognome <nome@example.org>".
set(PACKAGE_MAINTAINER "The programmi-in-italiano authors <programmi-in-italiano@example.invalid>"
    CACHE STRING "Name and address in the Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sei piccoli programmi da console che parlano italiano")
# The summary is the package's synopsis line; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[Trasposizione di una matrice quadrata (girandix.x), inversione di due campi
di testo (stringa.x), elenco di persone su file (anagrafica.x), file di
numeri e loro media (genvalori.x, valmedio.x) e una dimostrazione di
vettori e puntatori (sillabix.x). Ogni programma ha la sua pagina di manuale.]])
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# What the package holds: the programs, stripped, and the files a Debian
# package must have, made below. The uncompressed pages that cmake --install
# puts in place are not in it.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};programs;/"
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian_files;/")
# The folders that cpack makes to install into take their modes from the
# umask; they are set to 0755 before packing, so that the package is the
# same whatever the umask. The control files are 0644 for the same reason.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/folder_modes.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

if(CMAKE_CROSSCOMPILING)
    # The toolchain file names the machine's Debian architecture. On this
    # machine dpkg-shlibdeps would name the cross toolchain's own packages
    # (libc6-armhf-cross, ...), which no learner's machine has: the package
    # depends instead on the libraries of the toolchain it was linked with,
    # at their versions, which are surely enough.
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${DEBIAN_ARCHITECTURE})
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -E -dM -include features.h -x c++ /dev/null
                    OUTPUT_VARIABLE libc_macros RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT libc_macros MATCHES "#define __GLIBC__ ([0-9]+)")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not build against glibc")
    endif()
    set(glibc_version ${CMAKE_MATCH_1})
    string(REGEX MATCH "#define __GLIBC_MINOR__ ([0-9]+)" _ "${libc_macros}")
    string(APPEND glibc_version .${CMAKE_MATCH_1})
    string(REGEX MATCH "^[0-9]+" gcc_version ${CMAKE_CXX_COMPILER_VERSION})
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libc6 (>= ${glibc_version}), libgcc-s1 (>= ${gcc_version}), libstdc++6 (>= ${gcc_version})")
else()
    find_program(DPKG_EXECUTABLE dpkg)
    if(DPKG_EXECUTABLE)
        execute_process(COMMAND ${DPKG_EXECUTABLE} --print-architecture
                        OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()

    # dpkg-shlibdeps (package dpkg-dev) reads the libraries the programs
    # really need, with their versions; without it the three are named by hand.
    find_program(DPKG_SHLIBDEPS_EXECUTABLE dpkg-shlibdeps)
    if(DPKG_SHLIBDEPS_EXECUTABLE)
        set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    else()
        set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
    endif()
endif()

# The files of the package alone, made in the build and installed only by
# cpack (component debian_files, left out of a plain cmake --install): the
# manual pages and the changelog compressed with gzip -9n, and the licence
# in the machine-readable copyright format.
set(debian_files_dir ${CMAKE_BINARY_DIR}/debian_files)
set(package_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})

# The changelog's latest entry names the version that the package carries.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^${CPACK_PACKAGE_NAME} \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog: its latest entry is not for "
                        "${CPACK_PACKAGE_NAME} ${PROJECT_VERSION}; add one")
endif()

# The copyright file takes the holders and the text of the licence from
# LICENSE: its lines indented by a blank, an empty line written " .".
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE copyright_line REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) " "" COPYRIGHT_HOLDERS "${copyright_line}")
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX REPLACE "^.*\nPermission " "Permission " license "${license}")
string(REGEX REPLACE "\n$" "" license "${license}")
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " license "${license}")
set(LICENSE_TEXT " ${license}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${debian_files_dir}/copyright @ONLY)

set(compressed_files)
function(add_compressed_file input output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output}
                -P ${PROJECT_SOURCE_DIR}/packaging/gzip_file.cmake
        DEPENDS ${input} ${PROJECT_SOURCE_DIR}/packaging/gzip_file.cmake
        VERBATIM)
    set(compressed_files ${compressed_files} ${output} PARENT_SCOPE)
endfunction()

# add_compressed_pages(<pages> <folder> <variable>): each page compressed
# into the folder, the paths of the copies in the variable.
function(add_compressed_pages pages folder variable)
    set(copies)
    foreach(page IN LISTS pages)
        get_filename_component(page_name ${page} NAME)
        add_compressed_file(${page} ${folder}/${page_name}.gz)
        list(APPEND copies ${folder}/${page_name}.gz)
    endforeach()
    set(compressed_files ${compressed_files} PARENT_SCOPE)
    set(${variable} ${copies} PARENT_SCOPE)
endfunction()

add_compressed_file(${CMAKE_CURRENT_LIST_DIR}/changelog ${debian_files_dir}/changelog.gz)
get_property(manual_pages GLOBAL PROPERTY SUITE_MANUAL_PAGES)
add_compressed_pages("${manual_pages}" ${debian_files_dir} compressed_pages)
add_custom_target(debian_files ALL DEPENDS ${compressed_files})

install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT debian_files EXCLUDE_FROM_ALL)
install(FILES ${debian_files_dir}/copyright ${debian_files_dir}/changelog.gz
        DESTINATION ${package_doc_dir}
        COMPONENT debian_files EXCLUDE_FROM_ALL)

# A source archive leaves out the build trees and the history.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/[.]git/")

include(CPack)
