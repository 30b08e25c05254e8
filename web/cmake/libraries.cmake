# The web build's libraries: static wasm32 builds in the sysroot web/sysroot.sh
# fills, exposed under the same target names as Debian's desktop packages so the
# engine's target_link_libraries stay the same on both.
set(TALLOW_WEB_SYSROOT "${PROJECT_SOURCE_DIR}/build/web-sysroot" CACHE PATH "wasm32 libraries (web/sysroot.sh)")
if(NOT EXISTS "${TALLOW_WEB_SYSROOT}/lib/cmake/SDL2/SDL2Config.cmake")
  message(FATAL_ERROR "No wasm32 libraries in ${TALLOW_WEB_SYSROOT}: run bash web/sysroot.sh (bash scripts/web.sh does)")
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH "${TALLOW_WEB_SYSROOT}")
list(PREPEND CMAKE_PREFIX_PATH "${TALLOW_WEB_SYSROOT}")
# Emscripten's own sysroot carries an SDL2 config for its download-only port: never that one.
foreach(pkg SDL2 SDL2_ttf SDL2_mixer SDL2_image box2d freetype GTest)
  set(${pkg}_DIR "${TALLOW_WEB_SYSROOT}/lib/cmake/${pkg}" CACHE PATH "" FORCE)
endforeach()

# One memory shared with the settings writer and the service threads.
add_compile_options(-pthread -sUSE_SDL=0)
# FETCH: the games service client's requests go through the browser (platform/web.cpp).
add_link_options(-pthread -sFETCH=1)

# The desktop's HTTP library is not used on the web: an empty stand-in keeps the
# engine's target_link_libraries the same.
if(NOT TARGET PkgConfig::HTTPLIB)
  add_library(PkgConfig::HTTPLIB INTERFACE IMPORTED)
endif()

# SDL2_image decodes with stb_image and saves with miniz, yet its config still asks
# for libpng: an empty stand-in satisfies it.
if(NOT TARGET PNG::PNG)
  add_library(PNG::PNG INTERFACE IMPORTED)
endif()

find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
find_package(SDL2_image REQUIRED CONFIG)
find_package(box2d REQUIRED CONFIG)

# Static-only installs export only the -static names.
foreach(lib SDL2_ttf SDL2_mixer SDL2_image)
  if(NOT TARGET ${lib}::${lib})
    add_library(${lib}::${lib} INTERFACE IMPORTED)
    set_target_properties(${lib}::${lib} PROPERTIES INTERFACE_LINK_LIBRARIES ${lib}::${lib}-static)
  endif()
endforeach()

# Header-only JSON: Debian's headers, copied into the sysroot (never the host's
# /usr/include on a wasm compile line).
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${TALLOW_WEB_SYSROOT}/include/json")

# Box2D was built with 64-bit user data (web/box2d/b2_user_settings.h); everything
# that includes its headers must see the same layout.
set_property(TARGET box2d::box2d APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS B2_USER_SETTINGS)
set_property(TARGET box2d::box2d APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}/web/box2d")
