# What every target of the project's own is built with; each target links it PRIVATE.
add_library(ravo_project_options INTERFACE)

# Strict warnings, for the project's own code only (never passed on to users of a target).
target_compile_options(ravo_project_options INTERFACE -Wall -Wextra -Werror)

# Qt definitions that keep the code honest: a lambda connection names the object it lives with,
# no Q_FOREACH, no URL from a bare string, no narrowing between signal and slot arguments,
# no silent text-to-bytes casts. QT_NO_CONTEXTLESS_CONNECT takes effect from Qt 6.7 on.
target_compile_definitions(ravo_project_options INTERFACE
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_FOREACH
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_CAST_TO_ASCII)

# Fails the configure step when a program or library of the project does not link the options.
function(ravo_check_project_options)
  set(dirs "${PROJECT_SOURCE_DIR}")
  set(missing "")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$")
        continue()
      endif()
      get_target_property(libs ${target} LINK_LIBRARIES)
      if(NOT "ravo_project_options" IN_LIST libs)
        list(APPEND missing ${target})
      endif()
    endforeach()
  endwhile()
  if(missing)
    message(FATAL_ERROR "These targets do not link ravo_project_options: ${missing}")
  endif()
endfunction()
