# The game as a web page: tallowmoor.js/.wasm/.data/.worker.js linked here, then
# web/make_site.js puts them in TALLOW_WEB_OUT with the page, the service worker,
# the manifest and icons painted by the desktop tallow_icons.
set(TALLOW_WEB_OUT "${PROJECT_SOURCE_DIR}/build/web" CACHE PATH "where the finished site goes")
set(TALLOW_ICON_TOOL "" CACHE FILEPATH "the desktop build's tallow_icons")

set(font_dir /usr/share/fonts/truetype/dejavu)
set_target_properties(tallowmoor PROPERTIES SUFFIX ".js")
target_link_options(tallowmoor PRIVATE
  -sUSE_SDL=0
  -sENVIRONMENT=web,worker
  # Enough workers for the settings writer and the service clients, made before main
  # (a thread asked for later would wait for the page to yield).
  -sPTHREAD_POOL_SIZE=6
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sMAXIMUM_MEMORY=1GB
  -sEXIT_RUNTIME=0
  -lidbfs.js
  "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/pre.js"
  # The fonts, cut down to the game's glyphs (fonts.cmake), at the path the engine
  # opens on the desktop.
  "SHELL:--preload-file ${TALLOW_SUBSET_FONT_DIR}/DejaVuSans.ttf@${font_dir}/DejaVuSans.ttf"
  "SHELL:--preload-file ${TALLOW_SUBSET_FONT_DIR}/DejaVuSans-Bold.ttf@${font_dir}/DejaVuSans-Bold.ttf"
  -sEXPORTED_RUNTIME_METHODS=FS,IDBFS,UTF8ToString,ccall,addRunDependency,removeRunDependency
  -sEXPORTED_FUNCTIONS=_main,_tallow_leaving,_tallow_back,_tallow_report,_tallow_locate,_tallow_rect,_tallow_text,_tallow_text_entry
  # Emscripten's own SDL port adds these; the game's SDL needs them too. (From a
  # file: their names start with "$", which the generated makefiles would mangle.)
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/web/cmake/library_funcs.json
)
set_property(TARGET tallowmoor APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/web/pre.js ${TALLOW_SUBSET_FONTS})
add_dependencies(tallowmoor subset_fonts)

# The games service the page hands the game (scripts/web.sh --games-service URL); empty: none.
set(TALLOW_GAMES_SERVICE "" CACHE STRING "the games service address written into the site")
set(site_service)
if(TALLOW_GAMES_SERVICE)
  set(site_service --games-service ${TALLOW_GAMES_SERVICE})
endif()

find_program(NODE_EXECUTABLE node REQUIRED)
add_custom_target(tallowmoor_web ALL
  COMMAND ${NODE_EXECUTABLE} ${PROJECT_SOURCE_DIR}/web/make_site.js
          --from $<TARGET_FILE_DIR:tallowmoor> --out ${TALLOW_WEB_OUT}
          --page ${PROJECT_SOURCE_DIR}/web --icons "${TALLOW_ICON_TOOL}" ${site_service}
  DEPENDS tallowmoor
  COMMENT "Assembling the site in ${TALLOW_WEB_OUT}"
  VERBATIM)
