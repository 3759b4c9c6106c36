# Writes the two modules into a classic script, as hexadecimal text: a page
# opened from the disk may fetch no file, and runs no module script.
# cmake -DSIMD=<wasm> -DPLAIN=<wasm> -DOUTPUT=<modules.js> -P embed_modules.cmake
file(READ ${SIMD} simd HEX)
file(READ ${PLAIN} plain HEX)
file(WRITE ${OUTPUT}.part "// The conversion as WebAssembly, made by the build: with SIMD128 and with plain loops.
var qconvModules = {simd: '${simd}', plain: '${plain}'};
")
file(RENAME ${OUTPUT}.part ${OUTPUT})
