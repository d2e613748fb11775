# tw_add_test(NAME name SOURCES ... LIBS ... [GUI | XDESKTOP] [ENVIRONMENT VAR=value ...])
# One GoogleTest executable per library. GUI tests get a QApplication on the
# offscreen platform; the others a QCoreApplication. Both get private XDG folders.
function(tw_add_test)
  cmake_parse_arguments(T "GUI;XDESKTOP" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_XDESKTOP)
    # Windows under a window manager (openbox, or xfwm4) on a private Xvfb.
    target_link_libraries(${T_NAME} PRIVATE tw_testmain_xdesktop)
  elseif(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE tw_testmain_gui)
  else()
    target_link_libraries(${T_NAME} PRIVATE tw_testmain_core)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} tw::warnings GTest::gtest GTest::gmock)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  # Each test is labelled with its folder, so a change can run the tests of the
  # libraries it touches: ctest -L '^(app|controls)$'.
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  list(APPEND T_LABELS ${folder})
  set(properties TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  if(T_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()
