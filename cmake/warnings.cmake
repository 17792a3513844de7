# add_project_warnings(<dir>): -Wall -Wextra, and -Werror with
# DESKTOP_HANDS_WERROR, on every library and program defined in <dir> and its
# subfolders, so a target added anywhere in the tree gets them too. Set per
# target, not globally: what the project compiles, never what it imports.
function(add_project_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} PRIVATE -Wall -Wextra
        $<$<BOOL:${DESKTOP_HANDS_WERROR}>:-Werror>)
    endif()
  endforeach()
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder ${folders})
    add_project_warnings(${folder})
  endforeach()
endfunction()
