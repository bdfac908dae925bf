# The target graph as CMake resolved it, for the layer check (scripts/check-layers.py).
#
#   omd_write_layer_graph()   called once, at the end of the top-level CMakeLists.txt
#
# Writes <build>/omd_layer_graph.txt: every target the project defines, its sources and the
# libraries it links, with variables expanded and aliases followed, one tab-separated record a
# line:
#   root    <source root>
#   target  <name> <type> <folder of the CMakeLists.txt that made it>
#   source  <target> <path, absolute, or a generator expression as written>
#   link    <target> <library: a target name, a path, a flag or a generator expression>
# `link` records both the libraries a target links itself (LINK_LIBRARIES) and those it passes
# on to whatever links it (INTERFACE_LINK_LIBRARIES).

function(omd_write_layer_graph)
  set(out "root\t${CMAKE_SOURCE_DIR}\n")
  set(dirs "${CMAKE_SOURCE_DIR}")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      get_target_property(source_dir ${target} SOURCE_DIR)
      string(APPEND out "target\t${target}\t${type}\t${source_dir}\n")
      foreach(property SOURCES INTERFACE_SOURCES)
        get_target_property(sources ${target} ${property})
        if(NOT sources)
          continue()
        endif()
        foreach(source IN LISTS sources)
          if(NOT source MATCHES "^\\$<" AND NOT IS_ABSOLUTE "${source}")
            set(source "${source_dir}/${source}")
          endif()
          string(APPEND out "source\t${target}\t${source}\n")
        endforeach()
      endforeach()
      foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        get_target_property(libraries ${target} ${property})
        if(NOT libraries)
          continue()
        endif()
        foreach(library IN LISTS libraries)
          if(TARGET "${library}")
            get_target_property(aliased "${library}" ALIASED_TARGET)
            if(aliased)
              set(library "${aliased}")
            endif()
          endif()
          string(APPEND out "link\t${target}\t${library}\n")
        endforeach()
      endforeach()
    endforeach()
  endwhile()
  file(WRITE "${CMAKE_BINARY_DIR}/omd_layer_graph.txt" "${out}")
endfunction()
