# The AT-SPI2 accessibility backend of tapdeck (tapdeck_atspi): AT-SPI over
# D-Bus (libdbus, with the protocol's constants from the atspi-2 headers) and
# X11 through XCB for the window stacking and the active window.
pkg_check_modules(TAPDECK_ATSPI REQUIRED IMPORTED_TARGET atspi-2 dbus-1 gobject-2.0 glib-2.0 xcb)

add_library(tapdeck_atspi STATIC
  atspi_accessibility.cc
  atspi_app.cc
  atspi_bus.cc
  atspi_cache.cc
  atspi_dbus.cc
  atspi_desktop.cc
  atspi_focus.cc
  atspi_hit_test.cc
  atspi_node.cc
  atspi_protocol.cc
  atspi_roles.cc
  atspi_x11.cc
)
target_include_directories(tapdeck_atspi PUBLIC ${PROJECT_SOURCE_DIR}/actuator)
target_link_libraries(tapdeck_atspi PUBLIC PkgConfig::TAPDECK_ATSPI)

if(BUILD_TESTING)
  add_executable(tapdeck_atspi_test
    atspi_cache_test.cc atspi_protocol_test.cc atspi_roles_test.cc)
  target_link_libraries(tapdeck_atspi_test PRIVATE tapdeck_atspi GTest::gtest_main)
  gtest_discover_tests(tapdeck_atspi_test)
endif()

if(BUILD_BENCHMARKS)
  # The search benchmark (tests/e2e/actuator/bench_search.py runs it on a private desktop).
  add_executable(atspi_bench atspi_bench.cc)
  target_link_libraries(atspi_bench PRIVATE tapdeck_logic tapdeck_linux tapdeck_atspi)
  set_target_properties(atspi_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/actuator)
endif()
