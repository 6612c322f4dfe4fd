# The Debian package of the grader, programmi-in-italiano-verifica: the
# grader, its support files and its manual page. Built for this machine
# only, by its own cpack configuration (CPackVerificaConfig.cmake), which
# takes every setting of the suite's package and changes what differs.
# Included from the top-level CMakeLists.txt after packaging/cpack.cmake.
set(grader_files_dir ${CMAKE_BINARY_DIR}/grader_debian_files)
set(grader_package programmi-in-italiano-verifica)
set(grader_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${grader_package})

configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${grader_files_dir}/copyright @ONLY)
get_property(grader_pages GLOBAL PROPERTY GRADER_MANUAL_PAGES)
set(compressed_files)
add_compressed_file(${CMAKE_CURRENT_LIST_DIR}/changelog ${grader_files_dir}/changelog.gz)
add_compressed_pages("${grader_pages}" ${grader_files_dir} compressed_grader_pages)
add_custom_target(grader_debian_files ALL DEPENDS ${compressed_files})
install(FILES ${compressed_grader_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT grader_debian_files EXCLUDE_FROM_ALL)
install(FILES ${grader_files_dir}/copyright ${grader_files_dir}/changelog.gz DESTINATION ${grader_doc_dir}
        COMPONENT grader_debian_files EXCLUDE_FROM_ALL)

set(GRADER_CPACK_CONFIG ${CMAKE_BINARY_DIR}/CPackVerificaConfig.cmake)
file(WRITE ${GRADER_CPACK_CONFIG} "# Made by packaging/verifica.cmake.
include(\"${CMAKE_BINARY_DIR}/CPackConfig.cmake\")
set(CPACK_PACKAGE_NAME \"${grader_package}\")
set(CPACK_PACKAGE_FILE_NAME \"${grader_package}-${PROJECT_VERSION}-Linux\")
set(CPACK_PACKAGE_INSTALL_DIRECTORY \"${grader_package} ${PROJECT_VERSION}\")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY \"prova i sei programmi di chi li scrive da sé\")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION \"verifica-programmi fa girare i casi di prova di programmi-in-italiano
sui programmi girandix.x, stringa.x, anagrafica.x, genvalori.x, valmedio.x
e sillabix.x di una cartella qualunque e mostra ogni byte che differisce,
tenendo separato ciò che è richiesto dalle scelte di questo progetto.\")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS \"bubblewrap\")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS \"programmi-in-italiano, valgrind\")
set(CPACK_INSTALL_CMAKE_PROJECTS
    \"${CMAKE_BINARY_DIR};${PROJECT_NAME};grader;/\"
    \"${CMAKE_BINARY_DIR};${PROJECT_NAME};grader_debian_files;/\")
")
