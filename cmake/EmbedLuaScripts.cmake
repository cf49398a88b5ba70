# Writes a C++ source holding the text of every .lua file of a folder, for the built-in copy of
# the bridge's support scripts. Run as: cmake -DSCRIPT_DIR=... -DOUTPUT=... -P EmbedLuaScripts.cmake
file(GLOB scripts RELATIVE ${SCRIPT_DIR} ${SCRIPT_DIR}/*.lua)
list(SORT scripts)
set(body "")
foreach(s IN LISTS scripts)
  file(READ ${SCRIPT_DIR}/${s} text)
  string(FIND "${text}" ")brakmor_lua\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${s} contains the raw string delimiter")
  endif()
  string(REGEX REPLACE "\\.lua$" "" name ${s})
  string(APPEND body "    {\"${name}\", R\"brakmor_lua(${text})brakmor_lua\"},\n")
endforeach()
file(WRITE ${OUTPUT}.tmp
"// Generated from lua/bridge by cmake/EmbedLuaScripts.cmake; do not edit.
#include \"scripting/bridge_support_scripts.h\"

namespace shell {

std::span<const BridgeSupportScript> BridgeSupportScripts() {
  static const BridgeSupportScript scripts[] = {
${body}    {\"\", \"\"},
  };
  return {scripts, sizeof scripts / sizeof scripts[0] - 1};
}

}  // namespace shell
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
