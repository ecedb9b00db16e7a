# Turns the 8x8 code-page-866 console font (PSF1, 256 glyphs) into a C++ source file,
# so that the program reads nothing from disk to draw text.
#   -DFONT_PSF_GZ=<path to alt-8x8.psf.gz> -DOUTPUT=<generated .cpp>
find_program(GZIP_EXECUTABLE gzip REQUIRED)
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})
execute_process(COMMAND ${GZIP_EXECUTABLE} -dc ${FONT_PSF_GZ}
                OUTPUT_FILE ${OUTPUT}.psf RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot unpack ${FONT_PSF_GZ}")
endif()
file(READ ${OUTPUT}.psf hex HEX)
file(REMOVE ${OUTPUT}.psf)
# PSF1 header: magic 36 04, mode (ignored: the first 256 glyphs are all that is drawn),
# bytes per glyph.
string(SUBSTRING "${hex}" 0 8 header)
if(NOT header MATCHES "^3604..08$")
    message(FATAL_ERROR "${FONT_PSF_GZ} is not an 8x8 PSF1 font (header ${header})")
endif()
math(EXPR glyph_bytes "256 * 8 * 2")
string(SUBSTRING "${hex}" 8 ${glyph_bytes} glyphs)
string(LENGTH "${glyphs}" got)
if(NOT got EQUAL glyph_bytes)
    message(FATAL_ERROR "${FONT_PSF_GZ} holds fewer than 256 glyphs")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${glyphs}")
file(WRITE ${OUTPUT}
"// Generated at build time from ${FONT_PSF_GZ}; do not edit.\n"
"#include \"platform/draw/font.h\"\n"
"namespace platform {\n"
"const std::array<std::uint8_t, 256 * 8> kFont8x8 = {${body}};\n"
"}\n")
