# Installs BUILD into PREFIX and checks what lies there: exactly the programs, the manual, the desktop
# entry and the icons, and programs that run from the installed place.
#   cmake -DBUILD=<build tree> -DPREFIX=<empty prefix> -DVERSION=<x.y.z.w> -P check_install.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var IN ITEMS BUILD PREFIX VERSION)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

# A run left over from before must not hide a file the install no longer places.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()

set(expected
  bin/RavoQuillet
  bin/libravointf.so
  bin/ravo-exchange-sim
  bin/ravo-keygen
  bin/ravo-probe
  share/applications/ravoquillet.desktop
  share/icons/hicolor/256x256/apps/ravoquillet.png
  share/icons/hicolor/48x48/apps/ravoquillet.png
  share/icons/hicolor/scalable/apps/ravoquillet.svg
  share/ravoquillet/RavoQuillet.pdf)
file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT found)
if(NOT found STREQUAL expected)
  string(REPLACE ";" "\n  " found "${found}")
  string(REPLACE ";" "\n  " expected "${expected}")
  message(FATAL_ERROR "The install placed\n  ${found}\nnot\n  ${expected}")
endif()

# A PNG's width and height lie big-endian at bytes 16 to 23.
foreach(size IN ITEMS 48 256)
  set(png "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/ravoquillet.png")
  file(READ "${png}" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 0 16 signature)
  string(SUBSTRING "${header}" 32 8 width)
  string(SUBSTRING "${header}" 40 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
    message(FATAL_ERROR "${png}: not a ${size} x ${size} PNG (${header})")
  endif()
endforeach()

# The entry must start an installed program and name an installed icon.
set(entry "${PREFIX}/share/applications/ravoquillet.desktop")
file(READ "${entry}" text)
set(text "\n${text}")
# One argument a line: a CMake list would split the categories at their semicolons.
function(expect_line line)
  string(FIND "${text}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${entry}: no line \"${line}\"")
  endif()
endfunction()
expect_line("[Desktop Entry]")
expect_line("Type=Application")
expect_line("Name=RAVO Quillet")
expect_line("Exec=RavoQuillet")
expect_line("Icon=ravoquillet")
expect_line("Terminal=false")
expect_line("Categories=Office;Finance;")
find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
  execute_process(COMMAND "${VALIDATE}" "${entry}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR out MATCHES "error:|warning:")
    message(FATAL_ERROR "desktop-file-validate:\n${out}")
  endif()
else()
  message(STATUS "desktop-file-validate is not installed: the entry is not validated")
endif()

# Run from the installed place; any file they write stays beside the prefix.
set(home "${PREFIX}-home")
file(REMOVE_RECURSE "${home}")
set(env "${CMAKE_COMMAND}" -E env "HOME=${home}" "XDG_DATA_HOME=${home}/data" "XDG_CACHE_HOME=${home}/cache"
        "XDG_CONFIG_HOME=${home}/config" QT_QPA_PLATFORM=offscreen)
function(run_installed expect)
  execute_process(COMMAND ${env} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "${expect}")
    message(FATAL_ERROR "${ARGN}: exit ${rc}, expected output matching \"${expect}\":\n${out}${err}")
  endif()
endfunction()
string(REPLACE "." "\\." version_pattern "${VERSION}")
run_installed("^${version_pattern}\n$" "${PREFIX}/bin/RavoQuillet" --version)
run_installed("--password-env" "${PREFIX}/bin/ravo-probe" --help)
run_installed("^Usage: ravo-exchange-sim" "${PREFIX}/bin/ravo-exchange-sim" --help)
