# Test programs are built for a short build, not for the debugger: their own
# code at -Og without debug information, and every test program, shared
# library and helper linked without the debug information of the libraries it
# pulls in. Copying and compressing that into each of some 150 programs cost
# more than compiling the product. KELVRA_TEST_DEBUG_INFO=ON keeps it (-Og -g).
option(KELVRA_TEST_DEBUG_INFO "Build the tests with debug information" OFF)

# kelvra_test_directory(): every target defined in the calling folder from here on
# is built as test code.
function(kelvra_test_directory)
  if(KELVRA_TEST_DEBUG_INFO)
    add_compile_options(-Og -g)
  else()
    add_compile_options(-Og -g0)
    add_link_options(LINKER:--strip-debug)
  endif()
  cmake_language(DEFER CALL kelvra_order_tests)
  # A deferred call reads its arguments when it runs: the folder is written in now.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY \"${PROJECT_SOURCE_DIR}\"
    CALL kelvra_share_qt_test_headers \"${CMAKE_CURRENT_SOURCE_DIR}\")")
endfunction()

# The Qt and standard headers nearly every UI source reaches; parsing them took
# most of the CPU of a UI source's compile.
set(KELVRA_UI_HEADERS <QAbstractListModel> <QCoreApplication> <QDateTime> <QDebug> <QDir> <QFile> <QFileInfo>
  <QGuiApplication> <QHash> <QImage> <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QMap>
  <QNetworkAccessManager> <QNetworkReply> <QObject> <QPointer> <QQmlEngine> <QQuickItem> <QRegularExpression>
  <QSettings> <QString> <QStringList> <QTimer> <QUrl> <QVariant> <QVariantList> <QVariantMap> <QtQml/qqml.h>
  <algorithm> <functional> <map> <memory> <mutex> <string> <vector>)
# What the Qt test programs add to those.
set(KELVRA_QT_TEST_HEADERS ${KELVRA_UI_HEADERS} <QAbstractItemModelTester> <QApplication> <QProcess> <QQmlContext>
  <QQuickView> <QSignalSpy> <QTemporaryDir> <QtTest> <future> <random>)

# kelvra_links_to(<target> <wanted> <result>): whether <target> links <wanted>, directly or through
# the libraries it links.
function(kelvra_links_to target wanted result)
  set(pending ${target})
  set(seen "")
  set(${result} OFF PARENT_SCOPE)
  while(pending)
    list(POP_FRONT pending t)
    if(t STREQUAL wanted)
      set(${result} ON PARENT_SCOPE)
      return()
    endif()
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(direct ${t} LINK_LIBRARIES)
    get_target_property(interface ${t} INTERFACE_LINK_LIBRARIES)
    foreach(lib IN LISTS direct interface)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      if(lib AND NOT lib MATCHES "-NOTFOUND$")
        list(APPEND pending ${lib})
      endif()
    endforeach()
  endwhile()
endfunction()

# Every test program and test library of the folder <dir> that links the UI library and
# Qt Test compiles with the same flags and Qt definitions: they share one precompiled
# header (the target qt_test_headers of tests/support). Runs once every target is defined.
function(kelvra_share_qt_test_headers dir)
  if(NOT TARGET qt_test_headers)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(reused ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$" OR t STREQUAL "qt_test_headers" OR own OR reused)
      continue()
    endif()
    kelvra_links_to(${t} kelvra_ui has_ui)
    kelvra_links_to(${t} Qt5::Test has_test)
    if(has_ui AND has_test)
      target_precompile_headers(${t} REUSE_FROM qt_test_headers)
      kelvra_ccache_precompiled_headers(${t})
    endif()
  endforeach()
endfunction()

# On a fresh build CTest has no timings yet and starts the tests in descending
# COST. The slow ones (those that declare a long TIMEOUT, and above all the
# windows under X) then start first and overlap the many short ones instead of
# trailing at the end. Window tests are labelled "window" (ctest -L window).
function(kelvra_order_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t ${tests})
    get_test_property(${t} TIMEOUT timeout)
    get_test_property(${t} ENVIRONMENT env)
    if(NOT timeout)
      set(timeout 60)
    endif()
    if(env MATCHES "QT_QPA_PLATFORM=xcb")
      math(EXPR timeout "${timeout} * 4")
      set_property(TEST ${t} APPEND PROPERTY LABELS window)
    endif()
    set_tests_properties(${t} PROPERTIES COST ${timeout})
    kelvra_record_scripted_replies(${t})
  endforeach()
endfunction()

# A test program that carries a scripted core writes down what that core
# answered (tests/support/ScriptedReplyLog); the test that sends the same
# requests to the real core runs after every such program (fixture
# scripted_replies). So does a test that gives its program the events or the
# assistant's notifications of the core.
function(kelvra_record_scripted_replies t)
  if(NOT TARGET ${t})
    return()
  endif()
  get_target_property(sources ${t} SOURCES)
  get_target_property(libraries ${t} LINK_LIBRARIES)
  # The journeys of the built program answer with the real core.
  if("${libraries}" MATCHES "program_test_support")
    return()
  endif()
  # A test that links the log itself records the events or notifications it gives its program.
  get_test_property(${t} FIXTURES_REQUIRED required)
  if("${sources}" MATCHES "ScriptedCore\\.cpp|HelperFixture\\.h|ChannelNote\\.h|CoreEvent\\.h" OR
     "${libraries}" MATCHES "tools_scripted_core|unlock_test_fakes|lists_test_fakes|setup_test_support" OR
     ("${libraries}" MATCHES "scripted_reply_log" AND NOT "${required}" MATCHES "scripted_replies"))
    target_link_libraries(${t} PRIVATE scripted_reply_log)
    set_property(TEST ${t} APPEND PROPERTY FIXTURES_SETUP scripted_replies)
  endif()
endfunction()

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
  set(properties ENVIRONMENT "KELVRA_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data")
  # A program whose tests need a CTest resource names it in KELVRA_TEST_RESOURCES_<program>.
  if(DEFINED KELVRA_TEST_RESOURCES_${T_NAME})
    list(APPEND properties RESOURCE_GROUPS "${KELVRA_TEST_RESOURCES_${T_NAME}}")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES ${properties})
endfunction()

# One test executable per folder of *.cpp files (tests/<role>/).
function(add_unit_test_folder NAME DIR)
  file(GLOB _srcs CONFIGURE_DEPENDS ${DIR}/*.cpp)
  if(_srcs)
    add_unit_test(NAME ${NAME} SOURCES ${_srcs} LIBS ${ARGN})
  endif()
endfunction()

# kelvra_ccache_precompiled_headers(<targets...>): ccache caches compiles that use a
# precompiled header only when told to overlook its defines and time stamps.
function(kelvra_ccache_precompiled_headers)
  if(CCACHE_PROGRAM)
    set_target_properties(${ARGN} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
  endif()
endfunction()
