# Resources made at build time (see CMakeLists.txt in this folder).

# The pinyin table of the library's collations, from the system's Unihan readings.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TG_PINYIN_DICT ${CMAKE_CURRENT_BINARY_DIR}/generated/pinyin.dict)
# Made once at configure time as well: the resource compiler lists the files of its
# .qrc before any build step has run.
if(NOT EXISTS ${TG_PINYIN_DICT})
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/generated)
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/gen-pinyin-dict ${TG_PINYIN_DICT}
    RESULT_VARIABLE tg_pinyin_result)
  if(NOT tg_pinyin_result EQUAL 0)
    message(FATAL_ERROR "Could not generate the pinyin table (is unicode-data installed?)")
  endif()
endif()
add_custom_command(
  OUTPUT ${TG_PINYIN_DICT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/gen-pinyin-dict ${TG_PINYIN_DICT}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/gen-pinyin-dict
  COMMENT "Generating the pinyin table"
  VERBATIM)
add_custom_target(tunegarden_pinyin_dict DEPENDS ${TG_PINYIN_DICT})
list(APPEND TG_GENERATED_misc "pinyin.dict|${TG_PINYIN_DICT}")
list(APPEND TG_GENERATED_TARGETS tunegarden_pinyin_dict)
