# Cross build for 32-bit ARM with a hardware floating-point unit (armhf), as
# on many boards, where sizes are 32 bits wide; with Debian's
# g++-arm-linux-gnueabihf and qemu-user's qemu-arm to run the tests.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(QCONV_CROSS_TRIPLE arm-linux-gnueabihf)
set(QCONV_CROSS_EMULATOR qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
