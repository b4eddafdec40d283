# Folder where the build lays out a runnable program folder (executables,
# data/, config/, skin/, web/, image/). Tests and the demo point
# VELMORA_HOME at it.
set(VELMORA_STAGE_DIR ${CMAKE_BINARY_DIR}/stage CACHE PATH "Staged program folder")

# Real marketplace pages and other public data the suites read where they lie
# (never copied into the repository); suites that need them are skipped when
# the folder is absent.
if(DEFINED ENV{VELMORA_REALDATA})
  set(realdata_default "$ENV{VELMORA_REALDATA}")
else()
  cmake_path(ABSOLUTE_PATH CMAKE_SOURCE_DIR NORMALIZE OUTPUT_VARIABLE realdata_default)
  cmake_path(APPEND realdata_default ".." "shared" "realdata")
  cmake_path(NORMAL_PATH realdata_default)
endif()
set(VELMORA_REALDATA "${realdata_default}" CACHE PATH "Folder of real marketplace data read by the tests")

# Registers one Qt Test suite: velmora_add_test(<source file> [GUI] [LIBS ...]).
# The suite is named after its file; GUI suites get the label "gui" and run
# on the offscreen platform.
function(velmora_add_test source)
  cmake_parse_arguments(ARG "GUI" "" "LIBS" ${ARGN})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE velmora_options velmora_test_support Qt6::Test ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set(env "VELMORA_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data"
          "VELMORA_REALDATA=${VELMORA_REALDATA}"
          "VELMORA_SEED_DIR=${CMAKE_SOURCE_DIR}/seed"
          "VELMORA_STAGE=${VELMORA_STAGE_DIR}")
  if(ARG_GUI)
    # Chromium's sandbox refuses to run as root; there is no GPU offscreen.
    list(APPEND env "QT_QPA_PLATFORM=offscreen" "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu")
    set_tests_properties(${name} PROPERTIES LABELS gui)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
