# The print spooler connection, kept apart so that only tarnel links the spooler library
# (Debian: libcups2-dev).
find_path(CUPS_INCLUDE_DIR cups/cups.h REQUIRED)
find_library(CUPS_LIBRARY NAMES cups REQUIRED)
add_library(dos_host_printer STATIC ${CMAKE_CURRENT_SOURCE_DIR}/printer_spool.cpp)
target_include_directories(dos_host_printer SYSTEM PRIVATE ${CUPS_INCLUDE_DIR})
target_link_libraries(dos_host_printer PUBLIC dos_host ${CUPS_LIBRARY})
