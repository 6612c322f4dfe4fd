# Empties FOLDER and leaves it in place: the folder that holds every
# temporary folder of a test run, before the run and after it.
if(NOT FOLDER)
    message(FATAL_ERROR "FOLDER not given")
endif()
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
