# What `cmake --install` places: the programs, the signing library, the manual, the desktop entry
# and the icon. Tests, benchmarks and developer tools stay in the build tree. The project's libraries are
# static but for the signing library, which the terminal loads from its own folder.
include(GNUInstallDirs)

set(RAVO_DESKTOP_DIR "${PROJECT_SOURCE_DIR}/resources/desktop")

install(TARGETS RavoQuillet ravo-probe ravo-exchange-sim ravo-keygen RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS ravointf LIBRARY DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The manual, where the terminal looks for it from bin/.
install(FILES "${RAVO_MANUAL_PDF}" DESTINATION "${CMAKE_INSTALL_DATADIR}/ravoquillet")
install(FILES "${RAVO_DESKTOP_DIR}/ravoquillet.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${RAVO_DESKTOP_DIR}/ravoquillet.svg"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")

# Bitmap sizes for desktops that do not scale SVG icons, drawn from the same SVG by Qt's renderer.
add_executable(ravo-render-icon "${RAVO_DESKTOP_DIR}/render_icon.cpp")
target_link_libraries(ravo-render-icon PRIVATE Qt6::Gui Qt6::Svg ravo_project_options)
# Built for the build alone: kept out of bin/ beside the programs.
set_target_properties(ravo-render-icon PROPERTIES AUTOMOC OFF RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/icons")

set(RAVO_ICON_PNGS "")
foreach(size IN ITEMS 48 256)
  set(png "${PROJECT_BINARY_DIR}/icons/${size}x${size}/ravoquillet.png")
  add_custom_command(
    OUTPUT "${png}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/icons/${size}x${size}"
    # A sanitizer build would fail the build on Qt's own leaks.
    COMMAND "${CMAKE_COMMAND}" -E env ASAN_OPTIONS=detect_leaks=0
            "$<TARGET_FILE:ravo-render-icon>" "${RAVO_DESKTOP_DIR}/ravoquillet.svg" "${png}" ${size}
    DEPENDS ravo-render-icon "${RAVO_DESKTOP_DIR}/ravoquillet.svg"
    COMMENT "Rendering the ${size} px icon")
  list(APPEND RAVO_ICON_PNGS "${png}")
  install(FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
add_custom_target(ravo_icon_pngs ALL DEPENDS ${RAVO_ICON_PNGS})
