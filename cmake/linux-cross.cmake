# What the cross builds for Linux share: Debian's cross compiler for the
# triple in QCONV_CROSS_TRIPLE, its libraries under /usr/<triple>, and
# qemu-user (Debian package qemu-user) to run what is built, with that
# folder as the root of the dynamic loader and the libraries.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${QCONV_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QCONV_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${QCONV_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A list: the emulator, then its arguments; -DCMAKE_CROSSCOMPILING_EMULATOR=
# builds without one.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QCONV_CROSS_EMULATOR} -L /usr/${QCONV_CROSS_TRIPLE})
endif()
