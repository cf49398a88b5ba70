# Every dependency is an installed Debian package (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

find_package(nlohmann_json 3.10 REQUIRED)
find_package(fmt REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(Protobuf REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(Freetype REQUIRED)

# The Lua C modules: Debian's static archives. Their .pc files would pull in stock Lua 5.1,
# so they are found by file name and linked against LuaJIT instead.
find_library(LUA_CJSON_LIB NAMES liblua5.1-cjson.a REQUIRED)
find_library(LUA_LPEG_LIB NAMES liblua5.1-lpeg.a REQUIRED)
find_library(LUA_SOCKET_LIB NAMES liblua5.1-socket.a REQUIRED)

add_library(brakmor_lua_modules INTERFACE)
target_link_libraries(brakmor_lua_modules INTERFACE
  ${LUA_CJSON_LIB} ${LUA_LPEG_LIB} ${LUA_SOCKET_LIB} PkgConfig::LUAJIT m)

if(BRAKMOR_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(BRAKMOR_BENCH)
  find_package(benchmark REQUIRED)
endif()
