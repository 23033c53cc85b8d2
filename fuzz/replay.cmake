# Replays each fuzzer's corpus in fuzz/corpus/<name>/ as a test, through
# replay_main.cc instead of libFuzzer, so that any compiler builds it and a
# finding added to the corpus stays fixed. Included from tests/CMakeLists.txt.
set(QUARROW_FUZZ_DIR ${PROJECT_SOURCE_DIR}/fuzz)
set(QUARROW_REPLAY_SOURCES
  ${QUARROW_FUZZ_DIR}/glob_fuzzer.cc
  ${QUARROW_FUZZ_DIR}/json_parser_fuzzer.cc
  ${QUARROW_FUZZ_DIR}/utf8_decoder_fuzzer.cc)
# The header fuzzer reads through a Linux memory file, and the extraction
# fuzzer's disk checks are POSIX-tested only: the Windows build replays the
# pure-code fuzzers.
if(NOT WIN32)
  list(APPEND QUARROW_REPLAY_SOURCES
    ${QUARROW_FUZZ_DIR}/consumers_fuzzer.cc
    ${QUARROW_FUZZ_DIR}/extract_fuzzer.cc
    ${QUARROW_FUZZ_DIR}/header_fuzzer.cc)
endif()
foreach(source IN LISTS QUARROW_REPLAY_SOURCES)
  get_filename_component(fuzzer ${source} NAME_WE)
  string(REGEX REPLACE "_fuzzer$" "" name ${fuzzer})
  add_executable(${name}_replay ${source} ${QUARROW_FUZZ_DIR}/replay_main.cc)
  target_link_libraries(${name}_replay PRIVATE quarrow_core quarrow_warnings)
  add_test(NAME fuzz_replay_${name}
    COMMAND ${name}_replay ${QUARROW_FUZZ_DIR}/corpus/${name})
endforeach()
