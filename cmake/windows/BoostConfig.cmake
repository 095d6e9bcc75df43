# Boost's headers for the cross build (see libraries.cmake).
if(NOT TARGET Boost::headers)
  add_library(Boost::headers INTERFACE IMPORTED)
  set_target_properties(Boost::headers PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${VELMORIN_CROSS_INCLUDE}
    INTERFACE_COMPILE_DEFINITIONS "BOOST_ALL_NO_LIB")
  # Asio on Windows needs Winsock.
  set_property(TARGET Boost::headers PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 mswsock)
endif()
set(Boost_FOUND TRUE)
