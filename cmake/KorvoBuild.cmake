# Helpers shared by every CMakeLists.txt of the tree.

# Adds every folder below TOP that has a CMakeLists.txt of its own. Such leaf folders
# (one tool, one test executable, one peer, one benchmark) need no edit of a shared file.
function(korvo_add_leaf_folders TOP)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${TOP}/*/CMakeLists.txt")
  list(SORT lists)
  foreach(list IN LISTS lists)
    get_filename_component(dir "${list}" DIRECTORY)
    file(RELATIVE_PATH bin "${CMAKE_CURRENT_SOURCE_DIR}" "${dir}")
    add_subdirectory("${dir}" "${CMAKE_CURRENT_BINARY_DIR}/${bin}")
  endforeach()
endfunction()

# Leaves the calling CMakeLists.txt when one of the named targets is not part of this build
# (for example the studio's targets in the "server" build).
macro(korvo_requires)
  foreach(_korvo_target ${ARGN})
    if(NOT TARGET ${_korvo_target})
      return()
    endif()
  endforeach()
endmacro()

# Sources of one folder, found again whenever a file is added or removed.
function(korvo_glob_sources OUT)
  set(found)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE part CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c" "${dir}/*.h" "${dir}/*.ui" "${dir}/*.qrc")
    list(APPEND found ${part})
  endforeach()
  list(SORT found)
  set(${OUT} ${found} PARENT_SCOPE)
endfunction()

# GoogleTest: the system package, except in a 32-bit build, for which no package exists; that
# one compiles /usr/src/googletest with its own toolchain, once, for every test folder.
function(korvo_find_gtest)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
    foreach(lib gtest gmock gtest_main)
      if(NOT TARGET GTest::${lib})
        add_library(GTest::${lib} ALIAS ${lib})
      endif()
    endforeach()
  else()
    find_package(GTest REQUIRED)
  endif()
endfunction()

# A GoogleTest executable registered with CTest.
#   korvo_add_test(NAME test_x LABELS unit gui SOURCES a.cpp b.cpp LIBS Foo [TIMEOUT s] [GTEST_MAIN])
# Every test runs on Qt's offscreen platform and gets its own registry, config and data folders, so
# that settings and registrations of the machine are never touched.
function(korvo_add_test)
  cmake_parse_arguments(T "GTEST_MAIN" "NAME;TIMEOUT" "LABELS;SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  if(NOT TARGET GTest::gtest)
    korvo_find_gtest()
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(T_GTEST_MAIN)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${T_NAME} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  # Discovery runs the executable at build time, outside CTest: the environment travels with the
  # command (as its launcher) so that discovery and every run see the same folders and platform.
  set(home "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}.home")
  # Qt wants a private runtime folder; without one it warns on every start.
  file(MAKE_DIRECTORY "${home}/runtime")
  file(CHMOD "${home}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(launcher env
    "XDG_RUNTIME_DIR=${home}/runtime"
    "HMIKORVO_REGISTRY_DIR=${home}/registry"
    "XDG_CONFIG_HOME=${home}/config"
    "XDG_DATA_HOME=${home}/data"
    "XDG_DATA_DIRS=${home}/shared"
    "HMIKORVO_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "HMIKORVO_TEST_BINARY_DIR=${PROJECT_BINARY_DIR}"
    "QT_QPA_PLATFORM=offscreen")
  set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  include(GoogleTest)
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT} ${T_PROPERTIES})
  # Labels are set after discovery: a list handed through discovery's properties falls apart into
  # separate arguments.
  set(labels_file "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_labels.cmake")
  file(WRITE "${labels_file}"
    "if(${T_NAME}_TESTS)\n  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_file}")
endfunction()

# A program that links every object of the static LIBRARY, with only what the library itself
# links: a symbol it needs from elsewhere (a layer above it) fails the build here, where a
# program that takes a few objects of it would not notice.
function(korvo_link_check LIBRARY)
  set(main "${CMAKE_CURRENT_BINARY_DIR}/${LIBRARY}_link_check.cpp")
  if(NOT EXISTS "${main}")
    file(WRITE "${main}" "int main() { return 0; }\n")
  endif()
  add_executable(${LIBRARY}_link_check "${main}")
  target_link_libraries(${LIBRARY}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${LIBRARY}>")
endfunction()
