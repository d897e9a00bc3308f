# Install rules and the Debian package. Included last by the top-level CMakeLists.txt, once every
# target exists: what the build does not have (a partial build) is not installed.
include(GNUInstallDirs)

# Private libraries live in a folder of their own; programs and the module find them through
# their run paths, so nothing is added to the system's library path.
set(KORVO_INSTALL_LIBDIR "lib/hmikorvo")
set(KORVO_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/hmikorvo")

set(korvo_programs HMIKorvoStudio HMIKorvoPanel vtninfo plcpoll plcsim scriptc regsvr)
foreach(program IN LISTS korvo_programs)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/../${KORVO_INSTALL_LIBDIR}")
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
foreach(library HMIKorvoPlatform HMIKorvoPlcVar)
  if(TARGET ${library})
    set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${library} LIBRARY DESTINATION ${KORVO_INSTALL_LIBDIR} NAMELINK_SKIP)
  endif()
endforeach()

if(NOT TARGET HMIKorvoStudio)
  return()
endif()

set(icons "${PROJECT_SOURCE_DIR}/studio/resources/icons")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/hmikorvo-studio.desktop"
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
if(TARGET HMIKorvoPanel)
  install(FILES "${PROJECT_SOURCE_DIR}/packaging/hmikorvo-panel.desktop"
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
endif()
install(FILES "${PROJECT_SOURCE_DIR}/packaging/hmikorvo.xml"
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages)
install(FILES "${icons}/hmikorvo-studio.svg"
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
install(FILES "${icons}/application-x-hmikorvo-page.svg"
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/mimetypes)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/examples/" DESTINATION ${KORVO_INSTALL_DOCDIR}/examples
  FILES_MATCHING PATTERN "*.vtn" PATTERN "*.png" PATTERN "*.wmf" PATTERN "*.txt" PATTERN "*.sim")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" DESTINATION ${KORVO_INSTALL_DOCDIR})
set(changelog "${PROJECT_BINARY_DIR}/debian/changelog.gz")
add_custom_command(OUTPUT "${changelog}"
  COMMAND gzip -9nc "${PROJECT_SOURCE_DIR}/packaging/changelog" > "${changelog}"
  DEPENDS "${PROJECT_SOURCE_DIR}/packaging/changelog")
add_custom_target(korvo_changelog ALL DEPENDS "${changelog}")
install(FILES "${changelog}" DESTINATION ${KORVO_INSTALL_DOCDIR})

# The guide as one HTML page, which Help opens when no web address is configured.
find_program(KORVO_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
file(GLOB guide_pages CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/docs/guide/*.md")
set(manual "${PROJECT_BINARY_DIR}/docs/guide/hmi_korvo_manual.html")
add_custom_command(OUTPUT "${manual}"
  COMMAND "${KORVO_PYTHON3}" "${PROJECT_SOURCE_DIR}/scripts/build-manual" "${PROJECT_SOURCE_DIR}/docs/guide" "${manual}"
  DEPENDS ${guide_pages} "${PROJECT_SOURCE_DIR}/scripts/build-manual"
  COMMENT "Building the manual page")
add_custom_target(korvo_manual ALL DEPENDS "${manual}")
install(FILES "${manual}" DESTINATION ${KORVO_INSTALL_DOCDIR})
install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs/guide/img" DESTINATION ${KORVO_INSTALL_DOCDIR} OPTIONAL)
target_compile_definitions(StudioModel PRIVATE
  HMIKORVO_INSTALLED_MANUAL="../${KORVO_INSTALL_DOCDIR}/hmi_korvo_manual.html"
  HMIKORVO_BUILD_MANUAL="${manual}")

# Manual pages of the tools, made from their own --help and --version.
find_program(KORVO_HELP2MAN help2man)
if(KORVO_HELP2MAN)
  set(pages)
  set(vtninfo_name "print, convert and render HMI Korvo page files")
  set(plcpoll_name "watch and write PLC variables through the HMI Korvo server")
  set(plcsim_name "PLC simulator for HMI Korvo test runs")
  set(scriptc_name "check HMI Korvo object scripts")
  set(regsvr_name "register a component module")
  set(HMIKorvoPanel_name "run HMI Korvo pages on the panel PC of an operator")
  file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/man/runtime")
  file(CHMOD "${PROJECT_BINARY_DIR}/man/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  foreach(tool vtninfo plcpoll plcsim scriptc regsvr HMIKorvoPanel)
    if(TARGET ${tool})
      set(page "${PROJECT_BINARY_DIR}/man/${tool}.1")
      add_custom_command(OUTPUT "${page}.gz"
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${PROJECT_BINARY_DIR}/man/runtime
                "${KORVO_HELP2MAN}" --no-info --name "${${tool}_name}" --output "${page}" "$<TARGET_FILE:${tool}>"
        COMMAND gzip -9nf "${page}"
        DEPENDS ${tool} "${CMAKE_CURRENT_LIST_FILE}"
        COMMENT "Manual page of ${tool}")
      list(APPEND pages "${page}.gz")
    endif()
  endforeach()
  set(page "${PROJECT_BINARY_DIR}/man/HMIKorvoStudio.1")
  add_custom_command(OUTPUT "${page}.gz"
    COMMAND gzip -9nc "${PROJECT_SOURCE_DIR}/packaging/HMIKorvoStudio.1" > "${page}.gz"
    DEPENDS "${PROJECT_SOURCE_DIR}/packaging/HMIKorvoStudio.1")
  list(APPEND pages "${page}.gz")
  add_custom_target(korvo_man_pages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# cpack -G DEB in the build tree makes the package.
set(CPACK_PACKAGE_NAME "hmikorvo")
set(CPACK_PACKAGE_VENDOR "HMI Korvo")
set(CPACK_PACKAGE_CONTACT "HMI Korvo developers <dev@hmikorvo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Operator panel designer for PLCs with a live test run")
set(CPACK_PACKAGE_DESCRIPTION
  "HMI Korvo Studio draws operator panels for PLCs, binds every object to a\nPLC variable and runs the page live against the PLCs over Modbus/TCP,\nModbus RTU, S7 ISO-on-TCP and COMLI.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION "electronics")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "shared-mime-info, desktop-file-utils")
# Help opens the manual and the file manager opens pages through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, xdg-utils")
set(KORVO_MODULE_PATH "/usr/${KORVO_INSTALL_LIBDIR}/libHMIKorvoPlcVar.so")
set(scripts)
foreach(script postinst prerm postrm)
  configure_file("${PROJECT_SOURCE_DIR}/packaging/debian/${script}" "${PROJECT_BINARY_DIR}/debian/${script}"
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  list(APPEND scripts "${PROJECT_BINARY_DIR}/debian/${script}")
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${scripts}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_GENERATOR "DEB")
include(CPack)
