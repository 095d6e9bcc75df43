# velmorin_host_tool(NAME SOURCE): a one-file generator program that runs during the build
# (drawing the icons, embedding the page). It runs on the build machine, so a cross build
# compiles it with the build machine's own compiler. Sets NAME_COMMAND (what to run) and
# NAME_DEPENDS (what a step that runs it depends on) in the caller's scope; use both from
# the same folder.
function(velmorin_host_tool name source)
  if(NOT CMAKE_CROSSCOMPILING)
    add_executable(${name} ${source})
    set(${name}_COMMAND ${name} PARENT_SCOPE)
    set(${name}_DEPENDS ${name} PARENT_SCOPE)
    return()
  endif()
  find_program(VELMORIN_HOST_CXX NAMES g++ c++ REQUIRED)
  set(dir ${CMAKE_BINARY_DIR}/host-tools)
  set(out ${dir}/${name})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${VELMORIN_HOST_CXX} -std=c++23 -O2 ${source} -o ${out}
    DEPENDS ${source}
    COMMENT "Building ${name} for the build machine"
    VERBATIM)
  set(${name}_COMMAND ${out} PARENT_SCOPE)
  set(${name}_DEPENDS ${out} PARENT_SCOPE)
endfunction()
