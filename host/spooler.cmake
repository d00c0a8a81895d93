# The print spooler connection, kept apart so that only tarnel links the spooler library.
add_library(dos_host_printer STATIC ${CMAKE_CURRENT_SOURCE_DIR}/printer_spool.cpp)
target_link_libraries(dos_host_printer PUBLIC dos_host)
