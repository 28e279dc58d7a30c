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

# The built-in skins of the native windows, painted by a small tool of our own: it
# writes the pictures, colour descriptions and page info of every skin and a .qrc file
# naming them, which the resource compiler then turns into one source of this library.
add_executable(tg_skin_painter ${CMAKE_CURRENT_SOURCE_DIR}/skin_painter/skin_painter.cpp)
target_link_libraries(tg_skin_painter PRIVATE Qt5::Gui)
set(TG_SKIN_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated/skins)
set(TG_SKIN_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/generated/qrc_skins.cpp)
add_custom_command(
  OUTPUT ${TG_SKIN_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E remove_directory ${TG_SKIN_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TG_SKIN_DIR}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:tg_skin_painter> ${TG_SKIN_DIR}
  COMMAND Qt5::rcc -name tg_skins ${TG_SKIN_DIR}/skins.qrc -o ${TG_SKIN_SOURCE}
  DEPENDS tg_skin_painter
  COMMENT "Painting the built-in skins"
  VERBATIM)
set_source_files_properties(${TG_SKIN_SOURCE} PROPERTIES GENERATED TRUE SKIP_AUTOGEN ON)
set(TG_GENERATED_SOURCES ${TG_SKIN_SOURCE})
