# Compresses every file below UI_DIR with the brotli command-line tool and
# writes OUTPUT, a C++ source holding the compressed bytes and the table of
# keys ("/index.html", "/_app/version.json", ...).
#   cmake -DUI_DIR=... -DOUTPUT=... -DBROTLI=... -DWORK_DIR=... -P embed_files.cmake
file(GLOB_RECURSE files RELATIVE "${UI_DIR}" "${UI_DIR}/*")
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
