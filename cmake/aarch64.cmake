# Cross build for ARM64 (aarch64), whose vector unit is NEON, with Debian's
# g++-aarch64-linux-gnu and qemu-user's qemu-aarch64 to run the tests.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QCONV_CROSS_TRIPLE aarch64-linux-gnu)
set(QCONV_CROSS_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
