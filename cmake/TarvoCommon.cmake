# Shared build settings for every target of the project.

add_library(tarvo_warnings INTERFACE)
target_compile_options(tarvo_warnings INTERFACE -Wall -Wextra -Wpedantic)

add_library(tarvo_sanitize INTERFACE)
if(TARVO_SANITIZE)
  string(REPLACE "," ";" _san_list "${TARVO_SANITIZE}")
  foreach(_san IN LISTS _san_list)
    target_compile_options(tarvo_sanitize INTERFACE -fsanitize=${_san})
    target_link_options(tarvo_sanitize INTERFACE -fsanitize=${_san})
  endforeach()
  target_compile_options(tarvo_sanitize INTERFACE -fno-omit-frame-pointer -fno-sanitize-recover=all)
endif()

# Every project target links these two: warnings on, sanitizers as configured.
add_library(tarvo_defaults INTERFACE)
target_link_libraries(tarvo_defaults INTERFACE tarvo_warnings tarvo_sanitize)

# add_tarvo_subdirs(dir...): add each directory that already has a CMakeLists.txt.
# Lets subsystems arrive one by one without editing the parent lists.
function(add_tarvo_subdirs)
  foreach(_dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/CMakeLists.txt)
      add_subdirectory(${_dir})
    endif()
  endforeach()
endfunction()

# tarvo_add_test(NAME <exe> SOURCES <files...> LIBS <libs...> LABELS <labels...>)
# One GoogleTest executable; each test case becomes a CTest test carrying the labels.
include(GoogleTest)
function(tarvo_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  find_package(GTest REQUIRED)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main tarvo_defaults)
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${T_NAME}_TESTS)
  # The properties are set by a script of our own that CTest reads after the
  # discovery: list values (several labels, several environment entries) do not
  # survive gtest_discover_tests(PROPERTIES ...), whose later elements would
  # become property names of their own.
  set(_props "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_properties.cmake")
  file(WRITE "${_props}"
    "if(${T_NAME}_TESTS)\n"
    "  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES\n"
    "    LABELS \"${T_LABELS}\" TIMEOUT 300\n"
    "    ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;TARVO_SOURCE_DIR=${PROJECT_SOURCE_DIR};TARVO_BINARY_DIR=${PROJECT_BINARY_DIR}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_props}")
endfunction()
