# velmorin_add_library(NAME <portable sources>...
#                      [SYSTEM <sources>...] [LINUX <sources>...] [WINDOWS <sources>...]
#                      [PUBLIC <libraries>...] [PRIVATE <libraries>...]
#                      [LINUX_PRIVATE <libraries>...] [WINDOWS_PRIVATE <libraries>...])
# A subsystem's library, velmorin_NAME, with src/ as its include root: the portable sources
# and those of the system it is built for. SYSTEM names files that both linux/ and windows/
# hold (the interface is one, the implementations two); LINUX and WINDOWS name files that
# only linux/ or only windows/ holds; each is given without its folder. The *_PRIVATE
# libraries are linked on that system only.
function(velmorin_add_library name)
  cmake_parse_arguments(L ""
    "" "SYSTEM;LINUX;WINDOWS;PUBLIC;PRIVATE;LINUX_PRIVATE;WINDOWS_PRIVATE" ${ARGN})
  if(WIN32)
    set(os windows)
    set(os_only ${L_WINDOWS})
    set(os_libraries ${L_WINDOWS_PRIVATE})
  else()
    set(os linux)
    set(os_only ${L_LINUX})
    set(os_libraries ${L_LINUX_PRIVATE})
  endif()
  set(os_sources ${L_SYSTEM} ${os_only})
  list(TRANSFORM os_sources PREPEND ${os}/)
  add_library(velmorin_${name} ${L_UNPARSED_ARGUMENTS} ${os_sources})
  target_include_directories(velmorin_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(L_PUBLIC)
    target_link_libraries(velmorin_${name} PUBLIC ${L_PUBLIC})
  endif()
  if(L_PRIVATE OR os_libraries)
    target_link_libraries(velmorin_${name} PRIVATE ${L_PRIVATE} ${os_libraries})
  endif()
endfunction()
