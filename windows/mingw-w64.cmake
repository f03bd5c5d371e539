# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-building the Windows program on Debian with MinGW-w64 (64 bit, the
# POSIX thread model); the tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ziel x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ziel}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ziel}-g++-posix)
set(CMAKE_RC_COMPILER ${ziel}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ziel})
# The toolkit's Windows port, wherever its wx-config was given.
if(wxWidgets_CONFIG_EXECUTABLE)
  get_filename_component(wx_windows "${wxWidgets_CONFIG_EXECUTABLE}" DIRECTORY)
  get_filename_component(wx_windows "${wx_windows}" DIRECTORY)
  list(APPEND CMAKE_FIND_ROOT_PATH ${wx_windows})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE})
