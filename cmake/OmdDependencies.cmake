# Debian 12 packages; scripts/setup.sh installs them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network Sql Test DBus)
find_package(Qt5 5.15 QUIET COMPONENTS WebEngineWidgets OpenGL)
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)
# Static layouts are Designer forms: a .ui beside its .cpp, listed in the target's sources.
set(CMAKE_AUTOUIC ON)

pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavcodec libavformat libavutil libswscale libswresample)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(CJSON REQUIRED IMPORTED_TARGET libcjson)
# the media inputs' question about a redirect (pbase/media/MediaUrl.cpp); the simulators' HTTP
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(Qt5 5.15 REQUIRED COMPONENTS X11Extras)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
find_package(OpenSSL 3 REQUIRED)
find_package(GTest REQUIRED)
find_library(FAAD_LIBRARY NAMES faad REQUIRED)
find_path(FAAD_INCLUDE_DIR neaacdec.h REQUIRED)
add_library(omd_faad INTERFACE)
target_link_libraries(omd_faad INTERFACE ${FAAD_LIBRARY})
target_include_directories(omd_faad INTERFACE ${FAAD_INCLUDE_DIR})
