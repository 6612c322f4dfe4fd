# 32-bit ARM with hardware floating point, ARMv7 and later (32-bit Raspberry Pi OS).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CROSS_TRIPLET arm-linux-gnueabihf)
set(CROSS_EMULATOR qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
