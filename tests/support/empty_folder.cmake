# Empties FOLDER and leaves it in place: the folder that holds every
# temporary folder of a test run, before the run and after it. REMOVED, if
# given, goes altogether: the scratch root that root's runs make in /tmp.
if(NOT FOLDER)
    message(FATAL_ERROR "FOLDER not given")
endif()
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
if(REMOVED)
    file(REMOVE_RECURSE ${REMOVED})
endif()
