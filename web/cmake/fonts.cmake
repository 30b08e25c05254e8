# The game's two DejaVu faces cut down at build time (Debian's fonttools) to the
# characters listed in web/fonts/glyphs.txt: the web page ships these instead of
# the 1.5 MB whole faces; the desktop tests check they hold every glyph the game
# draws. Hinting goes (FreeType hints the outlines itself), so does OpenType
# layout (SDL_ttf without HarfBuzz reads the old kern table, which stays).
find_program(TALLOW_PYFTSUBSET pyftsubset REQUIRED)
set(TALLOW_FONT_SOURCE_DIR /usr/share/fonts/truetype/dejavu)
set(TALLOW_SUBSET_FONT_DIR ${PROJECT_BINARY_DIR}/fonts)
set(glyphs ${PROJECT_SOURCE_DIR}/web/fonts/glyphs.txt)
set(TALLOW_SUBSET_FONTS)
foreach(face DejaVuSans DejaVuSans-Bold)
  set(out ${TALLOW_SUBSET_FONT_DIR}/${face}.ttf)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TALLOW_SUBSET_FONT_DIR}
    COMMAND ${TALLOW_PYFTSUBSET} ${TALLOW_FONT_SOURCE_DIR}/${face}.ttf --unicodes-file=${glyphs}
            --no-hinting --legacy-kern --notdef-outline --layout-features= --drop-tables+=GPOS,GSUB,GDEF,MATH
            --output-file=${out}
    DEPENDS ${glyphs} ${TALLOW_FONT_SOURCE_DIR}/${face}.ttf
    COMMENT "Cutting ${face} down to the game's glyphs"
    VERBATIM)
  list(APPEND TALLOW_SUBSET_FONTS ${out})
endforeach()
add_custom_target(subset_fonts DEPENDS ${TALLOW_SUBSET_FONTS})
