# ellowmarch_module(<name> [SOURCES_DIRS dir...] DEPENDS target...)
# A static library made of every .cpp below the module folder (minus the folders
# listed in EXCLUDE), linked only to what it names in DEPENDS.
function(ellowmarch_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(excluded ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${excluded}/")
  endforeach()
  add_library(${name} STATIC ${sources})
  # The moc step reruns only when a file it read before changes, so a header added to an
  # existing build would go without its meta-object code: when the list of files changes,
  # the step's stamp is removed and it runs again.
  set(source_list ${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.txt)
  string(REPLACE ";" "\n" source_lines "${sources}")
  set(previous_lines "")
  if(EXISTS ${source_list})
    file(READ ${source_list} previous_lines)
  endif()
  if(NOT previous_lines STREQUAL source_lines)
    file(WRITE ${source_list} "${source_lines}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/Sources)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# ellowmarch_test(<name> DIRECTORY dir DEPENDS target... [QPA platform] [OWN_DISPLAY]
#                 [LABELS label...] [PROPERTIES name value...])
# One GoogleTest executable from every .cpp in the folder; each test case becomes a ctest test.
# PROPERTIES are extra ctest properties of every test case, e.g. RESOURCE_LOCK for tests that
# share one server and must not run at the same time. With OWN_DISPLAY each test case runs on
# an X server of its own (scripts/own-display), for tests that read what the screen shows. A program listed in
# ELLOWMARCH_THREADED_TESTS also carries the label "threads", one in ELLOWMARCH_READER_TESTS
# the label "readers". The target tests-<label> builds every program of a label.
function(ellowmarch_test name)
  cmake_parse_arguments(ARG "OWN_DISPLAY" "DIRECTORY;QPA" "DEPENDS;LABELS;PROPERTIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIRECTORY}/*.cpp ${ARG_DIRECTORY}/*.h)
  if(NOT sources)
    return()
  endif()
  if(NOT ARG_QPA)
    set(ARG_QPA offscreen)
  endif()
  add_executable(${name} ${sources})
  if(name IN_LIST ELLOWMARCH_THREADED_TESTS)
    list(APPEND ARG_LABELS threads)
  endif()
  if(name IN_LIST ELLOWMARCH_READER_TESTS)
    list(APPEND ARG_LABELS readers)
  endif()
  foreach(label ${ARG_LABELS})
    if(NOT TARGET tests-${label})
      add_custom_target(tests-${label})
    endif()
    add_dependencies(tests-${label} ${name})
  endforeach()
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} TestSupport)
  target_compile_definitions(${name} PRIVATE
    ELLOWMARCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ELLOWMARCH_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/../shared/testdata")
  if(ARG_OWN_DISPLAY)
    # gtest_discover_tests starts the tests, and lists them, through the target's emulator.
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/own-display)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${ARG_QPA}" TIMEOUT 300 ${ARG_PROPERTIES})
  # gtest_discover_tests splits every list it is given into separate words, so a second label
  # would become a property name of its own. The labels are set by a file that ctest reads
  # after the discovered tests, from the list of names that discovery leaves in <name>_TESTS.
  set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${label_file} "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS [==[${ARG_LABELS}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
endfunction()
