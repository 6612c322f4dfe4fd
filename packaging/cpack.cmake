# The Debian package of the suite: the six programs and their manual pages.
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
set(CPACK_PACKAGE_CONTACT "Manutentore <manutentore@example.invalid>")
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

find_program(DPKG_EXECUTABLE dpkg)
if(DPKG_EXECUTABLE)
    execute_process(COMMAND ${DPKG_EXECUTABLE} --print-architecture
                    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

# dpkg-shlibdeps (package dpkg-dev) reads the libraries the programs really
# need, with their versions; without it the two are named by hand.
find_program(DPKG_SHLIBDEPS_EXECUTABLE dpkg-shlibdeps)
if(DPKG_SHLIBDEPS_EXECUTABLE)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
endif()

# A source archive leaves out the build trees and the history.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/[.]git/")

include(CPack)
