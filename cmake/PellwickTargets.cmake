# Helpers shared by every folder's CMakeLists: one static library per source folder,
# one GoogleTest executable per test folder.

# Ninja builds re-run moc only when a header they already know changes: a new QObject
# header found by the glob would stay unprocessed and its class would not link. When the
# set of files changes, the moc step's stamp is removed so that the next build runs it.
function(pellwick_autogen_follows_sources target)
  string(JOIN "\n" content ${ARGN})
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt")
  set(previous "")
  if(EXISTS "${list_file}")
    file(READ "${list_file}" previous)
  endif()
  if(NOT previous STREQUAL content)
    file(WRITE "${list_file}" "${content}")
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
  endif()
endfunction()

# Removes the files named in the list `excluded` (relative to the current source folder)
# from the list variable `sources`.
macro(pellwick_exclude_sources sources excluded)
  foreach(name ${${excluded}})
    list(REMOVE_ITEM ${sources} "${CMAKE_CURRENT_SOURCE_DIR}/${name}")
  endforeach()
endmacro()

# pellwick_library(<folder> [DEPS targets...] [EXCLUDE files...])
# Builds every .cpp/.h under src/<folder> (recursively) into the static library pellwick_<folder>,
# but for the EXCLUDE files (programs of their own that live in the folder).
function(pellwick_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  pellwick_exclude_sources(sources ARG_EXCLUDE)
  set(target pellwick_${folder})
  add_library(${target} STATIC ${sources} "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  target_compile_features(${target} PUBLIC cxx_std_20)
  pellwick_autogen_follows_sources(${target} ${sources})
  pellwick_header_checks(${target} ${sources})
endfunction()

# Every header compiles on its own: for each header of `target` a translation unit that
# includes only that header, built with the target's flags by `pellwick_headers` (outside
# `all`; scripts/test.sh builds it).
if(NOT TARGET pellwick_headers)
  add_custom_target(pellwick_headers)
endif()
function(pellwick_header_checks target)
  set(stubs "")
  foreach(source ${ARGN})
    if(source MATCHES "\\.h$")
      file(RELATIVE_PATH name "${PROJECT_SOURCE_DIR}/src" "${source}")
      string(MAKE_C_IDENTIFIER "${name}" stem)
      set(stub "${CMAKE_CURRENT_BINARY_DIR}/header_checks/${stem}.cpp")
      file(CONFIGURE OUTPUT "${stub}" CONTENT "#include \"${name}\"\n")
      list(APPEND stubs "${stub}")
    endif()
  endforeach()
  if(stubs)
    add_library(${target}_headers OBJECT EXCLUDE_FROM_ALL ${stubs})
    set_target_properties(${target}_headers PROPERTIES AUTOMOC OFF)
    target_link_libraries(${target}_headers PRIVATE ${target})
    add_dependencies(pellwick_headers ${target}_headers)
  endif()
endfunction()

# pellwick_tests(<folder> [SESSION] [DEPS targets...] [EXCLUDE files...])
# Builds every .cpp under tests/<folder> (but for the EXCLUDE files) into tests_<folder> and registers each test with CTest,
# plus one run of the whole suite in shuffled order (tests_<folder>.shuffled), which shows a test
# that passes only because of what another test left behind. SESSION runs the suite inside a
# throw-away desktop session (scripts/desktop-session.sh: Xvfb, window manager, tray host,
# notification daemon, session bus), where a test that needs one of them may not skip.
function(pellwick_tests folder)
  cmake_parse_arguments(ARG "SESSION" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  pellwick_exclude_sources(sources ARG_EXCLUDE)
  if(NOT sources)
    return()
  endif()
  set(target tests_${folder})
  add_executable(${target} ${sources})
  pellwick_autogen_follows_sources(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} pellwick_test_support GTest::gtest GTest::gmock)
  # Qt's text types print as text in every failure message.
  target_compile_options(${target} PRIVATE -include "${PROJECT_SOURCE_DIR}/tests/support/qt_printers.h")
  set(launcher "")
  set(environment "QT_QPA_PLATFORM=offscreen")
  if(ARG_SESSION)
    set(launcher "${PROJECT_SOURCE_DIR}/scripts/desktop-session.sh")
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
    set(environment "PELLWICK_REQUIRE_DESKTOP=1")
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${environment}"
               TIMEOUT 300)
  add_test(NAME ${target}.shuffled COMMAND ${launcher} $<TARGET_FILE:${target}> --gtest_shuffle)
  set_tests_properties(${target}.shuffled PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 600)
endfunction()
