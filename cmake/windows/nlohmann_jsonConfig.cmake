# nlohmann-json's header for the cross build (see libraries.cmake).
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${VELMORIN_CROSS_INCLUDE})
endif()
set(nlohmann_json_FOUND TRUE)
