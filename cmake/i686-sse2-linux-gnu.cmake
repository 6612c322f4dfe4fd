# 32-bit x86 with its floating point in SSE2 registers rather than the x87
# unit of the default build: the same bytes must come out of both. Its
# programs are not packaged; the i386 package is the default build's.
include(${CMAKE_CURRENT_LIST_DIR}/i686-linux-gnu.cmake)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
