# Two ways of putting files of ui/ into the program at build time.
#
# The front-end file table: compresses every file below UI_DIR (but those
# whose relative path matches EXCLUDE, a regular expression) with the brotli
# command-line tool and writes OUTPUT, a C++ source holding the compressed
# bytes and the table of keys ("/index.html", "/_app/version.json", ...).
#   cmake -DUI_DIR=... [-DEXCLUDE=...] -DOUTPUT=... -DBROTLI=... -DWORK_DIR=... -P embed_files.cmake
#
# One text, byte for byte: TEXT_FILE becomes OUTPUT, a C++ source defining
# `std::string_view FUNCTION()` in NAMESPACE (declared in HEADER) over the
# file's bytes, uncompressed, so the text is read where it lies.
#   cmake -DTEXT_FILE=... -DOUTPUT=... -DNAMESPACE=... -DFUNCTION=... -DHEADER=... -P embed_files.cmake
if(DEFINED TEXT_FILE)
  file(READ "${TEXT_FILE}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  get_filename_component(text_name "${TEXT_FILE}" NAME)
  file(WRITE "${OUTPUT}.tmp"
"// Generated from ${text_name} by cmake/embed_files.cmake: do not edit.\n"
"#include \"${HEADER}\"\n\n"
"namespace ${NAMESPACE} {\nnamespace {\n\n"
"const unsigned char kText[] = {${bytes}};\n\n}  // namespace\n\n"
"std::string_view ${FUNCTION}() { return std::string_view(reinterpret_cast<const char*>(kText), sizeof kText); }\n\n"
"}  // namespace ${NAMESPACE}\n")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

file(GLOB_RECURSE files RELATIVE "${UI_DIR}" "${UI_DIR}/*")
if(DEFINED EXCLUDE AND NOT EXCLUDE STREQUAL "")
  list(FILTER files EXCLUDE REGEX "${EXCLUDE}")
endif()
list(SORT files)
file(MAKE_DIRECTORY "${WORK_DIR}")

set(arrays "")
set(entries "")
set(index 0)
foreach(rel ${files})
  set(compressed "${WORK_DIR}/file${index}.br")
  execute_process(
    COMMAND "${BROTLI}" --quality=11 --force --output=${compressed} "${UI_DIR}/${rel}"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brotli failed on ${rel}")
  endif()
  file(READ "${compressed}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "alignas(8) const std::uint8_t kFile${index}[] = {${bytes}};\n")
  string(APPEND entries "    {\"/${rel}\", kFile${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()

file(WRITE "${OUTPUT}.tmp"
"// Generated from ui/ by cmake/embed_files.cmake: do not edit.\n"
"#include \"app/embedded_file_table.hpp\"\n\n"
"namespace glowmere::app {\nnamespace {\n\n${arrays}\n"
"const EmbeddedFileEntry kEntries[] = {\n${entries}};\n\n}  // namespace\n\n"
"std::span<const EmbeddedFileEntry> embedded_file_entries() { return kEntries; }\n\n"
"}  // namespace glowmere::app\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
