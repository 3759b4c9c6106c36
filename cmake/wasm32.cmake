# WebAssembly for the page in web/: Debian's clang 19 for wasm32-wasi, with
# wasi-libc and libc++ for wasm32 (packages clang-19, lld-19, wasi-libc,
# libc++-19-dev-wasm32, libc++abi-19-dev-wasm32, libclang-rt-19-dev-wasm32).
# Older clang and libc++ lack the std::ranges algorithms the code uses.
# CMake 3.25 knows no WASI system; the module needs nothing of one.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
