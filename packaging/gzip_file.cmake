# cmake -DINPUT=<file> -DOUTPUT=<file.gz> -P gzip_file.cmake
# Compresses INPUT into OUTPUT the way Debian wants its manual pages and
# changelogs: at the best level (-9) and with no name or time stamp in the
# header (-n), so that the bytes depend on the text alone.
execute_process(COMMAND gzip -9n -c "${INPUT}"
                OUTPUT_FILE "${OUTPUT}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR "gzip -9n failed on ${INPUT}: ${status}")
endif()
