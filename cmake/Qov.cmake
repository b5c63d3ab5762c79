# Small wrappers so every folder declares its targets and tests the same way.

# qov_glob_sources(<var> [dirs...]): the .cpp/.h files of the given folders
# (relative to the current source dir), picked up without editing a list.
function(qov_glob_sources var)
  set(result)
  foreach(d ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h)
    list(APPEND result ${found})
  endforeach()
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# qov_add_test(NAME <name> SOURCES ... LIBS ... LABEL <label> [TIMEOUT s])
function(qov_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test qovTestSupport ${T_LIBS})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 900)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QOV_PROGRAM_DIR=${QOV_PROGRAM_DIR};QOV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# qov_glob_tests(LABEL <label> LIBS ...): one test executable per tst_*.cpp in
# the current folder, named after the file.
function(qov_glob_tests)
  cmake_parse_arguments(T "" "LABEL" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    qov_add_test(NAME ${name} SOURCES ${src} LIBS ${T_LIBS} LABEL ${T_LABEL})
  endforeach()
endfunction()
