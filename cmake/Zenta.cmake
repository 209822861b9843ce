# Shared build helpers. Each room of src/ has its own CMakeLists.txt and defines
#   zenta_<room>     the widget-free part (goes into zentacore)
#   zenta_<room>_ui  the windows and frames (goes into zentaui), where the room has any.

set(ZENTA_WARNINGS -Wall -Wextra -Wno-unused-parameter)

function(zenta_room_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${ZENTA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# One Qt Test executable per room: every test class in SOURCES registers itself with
# ZTEST_REGISTER and the shared main runs them all. GUI tests get a QApplication and run
# on the offscreen platform.
function(zenta_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_GUI)
    set(main ${PROJECT_SOURCE_DIR}/tests/common/TestMainGui.cpp)
  else()
    set(main ${PROJECT_SOURCE_DIR}/tests/common/TestMainCore.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES} ${main} ${PROJECT_SOURCE_DIR}/tests/common/TestRegistry.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZENTA_BUILD_DIR=${PROJECT_BINARY_DIR}"
    TIMEOUT 600)
endfunction()

# A room: its *.cpp files form zenta_<room> (no widgets), its ui/*.cpp files form
# zenta_<room>_ui. DEPS name lower rooms; only those already built are linked, so a room that
# has no sources yet does not break the build.
function(zenta_room room)
  cmake_parse_arguments(ARG "" "" "DEPS;QT" ${ARGN})
  file(GLOB core CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB ui CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp)
  set(core_deps)
  set(ui_deps)
  foreach(d ${ARG_DEPS})
    if(TARGET zenta_${d})
      list(APPEND core_deps zenta_${d})
    endif()
    if(TARGET zenta_${d}_ui)
      list(APPEND ui_deps zenta_${d}_ui)
    endif()
  endforeach()
  if(core)
    zenta_room_library(zenta_${room} SOURCES ${core} LIBS ${core_deps} Qt6::Core ${ARG_QT})
  endif()
  if(ui)
    set(own)
    if(TARGET zenta_${room})
      set(own zenta_${room})
    endif()
    zenta_room_library(zenta_${room}_ui SOURCES ${ui} LIBS ${own} ${core_deps} ${ui_deps} Qt6::Widgets ${ARG_QT})
  endif()
endfunction()
