# What `cmake --install` puts where, and the packages CPack makes from it: a Debian
# package and a plain archive. The bundles go into the system folders every Linux host
# scans (/usr/lib/vst3, /usr/lib/lv2), so a user installs the package and rescans;
# scripts/run still copies into the user's own folders for a build without packaging.
if(APPLE OR NOT KIV_PLUGIN_TARGETS)
  return()
endif()

# Not GNUInstallDirs' libdir: on Debian that is lib/x86_64-linux-gnu, which no host scans
# for plug-ins.
set(KIV_VST3_INSTALL_DIR "lib/vst3")
set(KIV_LV2_INSTALL_DIR "lib/lv2")

# Whole bundles, as the build leaves them (the LV2 bundle's .ttl files are written after
# the link). The trailing slash copies the bundle's content into a folder of the same name.
install(DIRECTORY "$<TARGET_FILE_DIR:KIVRemote_VST3>/../../"
        DESTINATION "${KIV_VST3_INSTALL_DIR}/KIV Remote.vst3"
        USE_SOURCE_PERMISSIONS COMPONENT plugins)
install(DIRECTORY "$<TARGET_FILE_DIR:KIVRemote_LV2>/"
        DESTINATION "${KIV_LV2_INSTALL_DIR}/KIV Remote.lv2"
        USE_SOURCE_PERMISSIONS COMPONENT plugins)
install(PROGRAMS "$<TARGET_FILE:KIVRemote_Standalone>" DESTINATION bin RENAME kiv-remote COMPONENT plugins)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/linux/kiv-remote.desktop" DESTINATION share/applications COMPONENT plugins)
install(FILES "${PROJECT_SOURCE_DIR}/resources/brand_mark.png" DESTINATION share/pixmaps
        RENAME kiv-remote.png COMPONENT plugins)

# The build carries debug information for the tests; an installed plug-in does not
# need it, and it is most of the binaries' size. install(DIRECTORY) never strips,
# so the installed copies are stripped here when the install asks for it (CPack does).
install(CODE "set(KIV_STRIP \"${CMAKE_STRIP}\")" COMPONENT plugins)
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB_RECURSE kiv_installed_binaries
         "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/vst3/KIV Remote.vst3/*.so"
         "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/lv2/KIV Remote.lv2/*.so")
    foreach(f IN LISTS kiv_installed_binaries)
      execute_process(COMMAND "${KIV_STRIP}" --strip-unneeded "${f}" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
]] COMPONENT plugins)

set(CPACK_PACKAGE_NAME "kiv-remote")
set(CPACK_PACKAGE_VENDOR "KIV Remote")
set(CPACK_PACKAGE_CONTACT "KIV Remote <kiv-remote@kivremote.example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://kivremote.example.org")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Remote control for the KIV 16/3 step sequencer (VST3, LV2, standalone)")
set(CPACK_PACKAGE_DESCRIPTION
  "Edits the three rows of sixteen steps of a KIV 16/3 from a DAW or on its own:\nVST3 and LV2 plug-ins and a standalone application.")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-Linux-${CMAKE_SYSTEM_PROCESSOR}")
# The archive unpacks into a folder holding usr/..., ready to copy onto a system root.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY TRUE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The libraries the binaries link (X11, ALSA, FreeType...) become the package's
# dependencies through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
