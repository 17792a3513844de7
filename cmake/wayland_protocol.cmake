# desktop_wayland_protocol(<target> <xml>...): wayland-scanner turns each
# protocol XML into its client header and glue code at build time; the code
# is compiled into <target> and the headers ("<xml name>-client-protocol.h")
# are found by whatever links it.
pkg_get_variable(DESKTOP_WAYLAND_SCANNER wayland-scanner wayland_scanner)
if(NOT DESKTOP_WAYLAND_SCANNER)
  find_program(DESKTOP_WAYLAND_SCANNER wayland-scanner REQUIRED)
endif()

function(desktop_wayland_protocol target)
  set(generated_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_generated)
  foreach(xml IN LISTS ARGN)
    get_filename_component(xml ${xml} ABSOLUTE)
    get_filename_component(protocol ${xml} NAME_WLE)
    set(header ${generated_dir}/${protocol}-client-protocol.h)
    set(code ${generated_dir}/${protocol}-protocol.c)
    add_custom_command(OUTPUT ${header} ${code}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${generated_dir}
      COMMAND ${DESKTOP_WAYLAND_SCANNER} client-header ${xml} ${header}
      COMMAND ${DESKTOP_WAYLAND_SCANNER} private-code ${xml} ${code}
      DEPENDS ${xml} VERBATIM)
    target_sources(${target} PRIVATE ${header} ${code})
  endforeach()
  target_include_directories(${target} PUBLIC ${generated_dir})
endfunction()
