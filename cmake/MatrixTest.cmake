# mx_add_test(NAME SOURCES files... LIBS targets... LABELS labels... [TIMEOUT s] [ENV vars...]
#             [GUI | XVFB])
# One Qt Test executable registered with CTest. GUI tests get the offscreen platform; XVFB tests
# run on an X display of their own (scripts/on-xvfb) with the xcb platform, and their clicks take
# the platform's input path, where a modal dialog blocks the window behind it as it does for the
# operator.
# Every label also names a build target, tests_<label>, that builds just the tests carrying it.

if(MX_SANITIZE)
  # Instrumented code runs two to three times slower; the time-outs grow with it.
  set(MX_TIMEOUT_FACTOR 3)
  # Reports stop the test (the build does not recover from them); undefined-behaviour reports
  # carry their stack. Leaks inside system libraries named in the suppression file (each with
  # its reason) are not the program's. Child processes (matrixctl, matrix-sim) inherit this.
  set(MX_SANITIZER_ENV "UBSAN_OPTIONS=print_stacktrace=1"
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan-suppressions.txt")
else()
  set(MX_TIMEOUT_FACTOR 1)
  set(MX_SANITIZER_ENV "")
endif()

function(mx_add_test name)
  cmake_parse_arguments(T "GUI;XVFB" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_compile_definitions(${name} PRIVATE
    MX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    MX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(T_XVFB)
    target_compile_definitions(${name} PRIVATE QTEST_QPA_MOUSE_HANDLING)
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/on-xvfb $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${MX_TIMEOUT_FACTOR}")
  set(env "XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg-runtime" ${MX_SANITIZER_ENV} ${T_ENV})
  if(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "${env}")
  foreach(label ${T_LABELS})
    set_property(GLOBAL APPEND PROPERTY MX_TEST_LABELS ${label})
    set_property(GLOBAL APPEND PROPERTY MX_TESTS_${label} ${name})
  endforeach()
endfunction()

# Called once every test is added: tests_unit, tests_integration, ... build only those tests
# (and the programs they start), so a run of one label does not wait for every target.
function(mx_add_label_targets)
  get_property(labels GLOBAL PROPERTY MX_TEST_LABELS)
  list(REMOVE_DUPLICATES labels)
  foreach(label ${labels})
    get_property(tests GLOBAL PROPERTY MX_TESTS_${label})
    add_custom_target(tests_${label})
    add_dependencies(tests_${label} ${tests})
  endforeach()
endfunction()

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/xdg-runtime)
file(CHMOD ${CMAKE_BINARY_DIR}/xdg-runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
