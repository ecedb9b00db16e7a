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
# The libraries are code page 866, which has Є є Ї ї Ў ў at 0xF2..0xF7 where this font,
# made for an older alternative code page, draws ≥ ≤ ⌠ ⌡ ÷ ≈. The six are drawn here in
# the font's manner (capitals with their marks on the top row, as its Ё):
#   Є ..####..  є ........  Ї .#..#...  ї .#..#...  Ў .#....#.  ў ..#..#..
#     .##..##.    ........    ........    ........    ..####..    ...##...
#     .##.....    ..####..    .####...    .###....    .##..##.    .##..##.
#     .#####..    .##..##.    ..##....    ..##....    .##..##.    .##..##.
#     .##.....    .####...    ..##....    ..##....    ..#####.    ..#####.
#     .##..##.    .##..##.    ..##....    ..##....    .....##.    .....##.
#     ..####..    ..####..    .####...    .####...    .#####..    ..####..
#     ........    ........    ........    ........    ........    ........
set(cp866_f2_to_f7 "3c66607c60663c00" "00003c6678663c00" "4800783030307800"
                   "4800703030307800" "423c66663e067c00" "241866663e063c00")
string(SUBSTRING "${glyphs}" 0 3872 before_f2)   # 0xF2 * 8 bytes, two hex digits each
string(SUBSTRING "${glyphs}" 3968 -1 after_f7)   # from 0xF8
string(CONCAT glyphs "${before_f2}" ${cp866_f2_to_f7} "${after_f7}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${glyphs}")
file(WRITE ${OUTPUT}
"// Generated at build time from ${FONT_PSF_GZ}; do not edit.\n"
"#include \"platform/draw/font.h\"\n"
"namespace platform {\n"
"const std::array<std::uint8_t, 256 * 8> kFont8x8 = {${body}};\n"
"}\n")
