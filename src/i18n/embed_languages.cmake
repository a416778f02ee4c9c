# Turns every resources/lng/<code>.lng into an entry of the built-in language
# table. Run as: cmake -DLNG_DIR=... -DOUTPUT=... -P embed_languages.cmake
file(GLOB files "${LNG_DIR}/*.lng")
list(SORT files)
set(arrays "")
set(entries "")
set(index 0)
foreach(file IN LISTS files)
  get_filename_component(code "${file}" NAME_WE)
  string(TOUPPER "${code}" upper)
  string(REPLACE "-" "_" upper "${upper}")
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "constexpr char data${index}[] = {${bytes} 0};\n")
  string(APPEND entries "    {\"LNG_${upper}\", \"${code}\", std::string_view(data${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
set(content "// Generated from resources/lng at build time; do not edit.
#include <array>

#include \"i18n/builtin_languages.h\"

namespace ledgerlift {

namespace {
${arrays}
constexpr std::array<BuiltInLanguage, ${index}> kLanguages{{
${entries}}};
} // namespace

std::span<const BuiltInLanguage> BuiltInLanguages()
{
    return kLanguages;
}

} // namespace ledgerlift
")
# Rewrite only on change, so an unchanged language file does not rebuild.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
