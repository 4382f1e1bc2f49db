# add_unit_test(NAME <name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable; its cases are registered with CTest one by one.
include(GoogleTest)
function(add_unit_test)
  if(NOT KELVRA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES ENVIRONMENT "KELVRA_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data")
endfunction()

# One test executable per folder of *.cpp files (tests/<role>/).
function(add_unit_test_folder NAME DIR)
  file(GLOB _srcs CONFIGURE_DEPENDS ${DIR}/*.cpp)
  if(_srcs)
    add_unit_test(NAME ${NAME} SOURCES ${_srcs} LIBS ${ARGN})
  endif()
endfunction()
