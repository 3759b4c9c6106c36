# Cross build for IBM Z (s390x), a big-endian processor, with Debian's
# g++-s390x-linux-gnu and qemu-user's qemu-s390x to run the tests.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(QCONV_CROSS_TRIPLE s390x-linux-gnu)
set(QCONV_CROSS_EMULATOR qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
