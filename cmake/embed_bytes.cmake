# Turns a file into a C++ source file holding its bytes as a std::span named NAME, declared
# in HEADER, so that the program carries the file in itself.
#   -DINPUT=<file> -DOUTPUT=<generated .cpp> -DNAME=<variable> -DHEADER=<include path>
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
file(WRITE ${OUTPUT}
"// Generated at build time from ${INPUT}; do not edit.\n"
"#include \"${HEADER}\"\n"
"namespace {\n"
"const std::uint8_t bytes[] = {${body}};\n"
"}\n"
"const std::span<const std::uint8_t> ${NAME}(bytes, sizeof bytes);\n")
