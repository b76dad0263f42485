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

# Debian's hardening flags (those of dpkg-buildflags with hardening=+all) for
# the builds that are shipped: stack protector, fortified C library calls,
# format checks, control-flow protection, position-independent executables
# (the compiler's default here; Qt wants -fPIC objects, not -fPIE),
# and a read-only relocation table bound at start (relro, bindnow).
add_library(tarvo_hardening INTERFACE)
set(_shipped "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
target_compile_options(tarvo_hardening INTERFACE
  $<${_shipped}:-fstack-protector-strong -Wformat -Werror=format-security -fcf-protection>)
target_compile_definitions(tarvo_hardening INTERFACE $<${_shipped}:_FORTIFY_SOURCE=2>)
target_link_options(tarvo_hardening INTERFACE $<${_shipped}:-pie -Wl,-z,relro -Wl,-z,now>)

# Every project target links these: warnings on, sanitizers as configured,
# hardening in the shipped builds.
add_library(tarvo_defaults INTERFACE)
target_link_libraries(tarvo_defaults INTERFACE tarvo_warnings tarvo_sanitize tarvo_hardening)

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
# Every test program shares one main (tests/TestMain.cpp): each test runs
# with private, empty user folders (XDG_CONFIG_HOME, XDG_STATE_HOME,
# XDG_DATA_HOME), so settings and log files of one test never reach another
# or the user running them.
function(tarvo_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  if(NOT TARGET tarvo_test_main)
    add_library(tarvo_test_main OBJECT ${PROJECT_SOURCE_DIR}/tests/TestMain.cpp)
    target_link_libraries(tarvo_test_main PRIVATE GTest::gtest tarvo_defaults)
  endif()
  add_executable(${T_NAME} ${T_SOURCES} $<TARGET_OBJECTS:tarvo_test_main>)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock tarvo_defaults)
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

# tarvo_forbid_window_libraries(<target>): the target must not link, directly
# or through another library, Qt's Gui or Widgets or the window's library.
# Checked once every target is known (at the end of the configuration).
function(tarvo_forbid_window_libraries target)
  # The arguments of a deferred call are expanded when it runs: the name is
  # put into the call's text now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY \"${PROJECT_SOURCE_DIR}\" CALL _tarvo_check_no_window \"${target}\")")
endfunction()

function(_tarvo_check_no_window target)
  set(_seen)
  set(_todo ${target})
  while(_todo)
    list(POP_FRONT _todo _t)
    if(_t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_t})
    if(_t MATCHES "^Qt6?::(Gui|Widgets|Svg|OpenGL)" OR _t STREQUAL "tarvo_gui")
      message(FATAL_ERROR "${target} links ${_t}: the core must not reach Gui or Widgets")
    endif()
    if(NOT TARGET ${_t})
      continue()
    endif()
    get_target_property(_aliased ${_t} ALIASED_TARGET)
    if(_aliased)
      list(APPEND _todo ${_aliased})
    endif()
    get_target_property(_type ${_t} TYPE)
    set(_libs)
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_direct ${_t} LINK_LIBRARIES)
      if(_direct)
        list(APPEND _libs ${_direct})
      endif()
    endif()
    get_target_property(_iface ${_t} INTERFACE_LINK_LIBRARIES)
    if(_iface)
      list(APPEND _libs ${_iface})
    endif()
    foreach(_l IN LISTS _libs)
      # $<LINK_ONLY:x> and other plain generator expressions around a name.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _l "${_l}")
      if(_l MATCHES "^\\$<" OR _l MATCHES "^-")
        continue()
      endif()
      list(APPEND _todo ${_l})
    endforeach()
  endwhile()
endfunction()
