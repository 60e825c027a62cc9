# The browser game's libraries, under the target names the desktop build's link lines use.
# BS_WEB_DEPS is the prefix scripts/web-deps built (SDL2, SDL2_image, SDL2_ttf, opusfile, SQLite
# compiled to WebAssembly); the header-only libraries come from the machine's own packages.
set(BS_WEB_DEPS "" CACHE PATH "The browser libraries' prefix, as scripts/web-deps prints it")
if(NOT BS_WEB_DEPS OR NOT EXISTS "${BS_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "BS_WEB_DEPS must name the prefix scripts/web-deps built (got '${BS_WEB_DEPS}')")
endif()

# Every object of a threaded WebAssembly program carries atomics. C++ exceptions are emscripten's
# JavaScript-based ones: WebAssembly's own are smaller, but they run destructors for the
# JavaScript exception that leaves main for the browser's frame loop, and the game's objects live
# in main. The whole program is optimised for size at link time.
add_compile_options(-pthread -fexceptions -flto)
add_link_options(-pthread -fexceptions -flto -Oz)
# libc++ 13 has coroutines only under std::experimental (engine/core/Coroutine.h); clang 14 warns
# that it will stop looking there.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# Only our prefix's .pc files: the machine's own describe desktop libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${BS_WEB_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(OPUSFILE REQUIRED IMPORTED_TARGET opusfile)
# Static libraries: what they need themselves comes along (the .pc files name it as private).
add_link_options(-L${BS_WEB_DEPS}/lib)
target_link_libraries(PkgConfig::OPUSFILE INTERFACE opus ogg)
target_link_libraries(PkgConfig::SDL2_TTF INTERFACE freetype z)
target_link_libraries(PkgConfig::SDL2_IMAGE INTERFACE png16 z)

add_library(SQLite::SQLite3 INTERFACE IMPORTED)
target_include_directories(SQLite::SQLite3 INTERFACE ${BS_WEB_DEPS}/include)
target_link_libraries(SQLite::SQLite3 INTERFACE ${BS_WEB_DEPS}/lib/libsqlite3.a)

# Header-only libraries: a folder holding only them, so no other desktop header can be found.
set(hostHeaders ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${hostHeaders})
foreach(dir nlohmann fmt CLI toml++)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/deps")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${hostHeaders}/${dir} SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${hostHeaders})
add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${hostHeaders})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${hostHeaders})
add_library(PkgConfig::TOMLPP INTERFACE IMPORTED)
target_include_directories(PkgConfig::TOMLPP SYSTEM INTERFACE ${hostHeaders})
add_library(Threads::Threads INTERFACE IMPORTED)

# What the desktop's transports link; their code is not part of the browser game.
foreach(target CURL::libcurl PkgConfig::ENET PkgConfig::HTTPLIB OpenSSL::Crypto)
  add_library(${target} INTERFACE IMPORTED)
endforeach()
add_library(bs_services INTERFACE)
