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
# The icon at the square sizes desktops look for (drawn by tools/ArtworkGenerator.cpp).
foreach(size 16 24 32 48 64 128 256)
  install(FILES "${PROJECT_SOURCE_DIR}/resources/icons/kiv-remote-${size}.png"
          DESTINATION "share/icons/hicolor/${size}x${size}/apps" RENAME kiv-remote.png COMPONENT plugins)
endforeach()

# What a Debian package carries beside its files: the licence of everything in it, the
# changes, and a manual page for the command. The changelog names each version; its
# newest entry must be this one, so that the two never disagree.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/linux/changelog" kiv_changelog_head LIMIT_COUNT 1)
if(NOT kiv_changelog_head MATCHES "^kiv-remote \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/linux/changelog begins with \"${kiv_changelog_head}\": "
                      "its newest entry must be version ${PROJECT_VERSION} (CMakeLists.txt).")
endif()
set(KIV_DOC_DIR "share/doc/kiv-remote")
configure_file("${CMAKE_CURRENT_LIST_DIR}/linux/kiv-remote.1.in" "${CMAKE_BINARY_DIR}/packaging/kiv-remote.1" @ONLY)
# gzip -9n: compressed as Debian's tools do, with no name or time stamp inside.
foreach(doc "packaging/kiv-remote.1" "packaging/changelog")
  get_filename_component(name "${doc}" NAME)
  if(name STREQUAL "changelog")
    set(plain "${CMAKE_CURRENT_LIST_DIR}/linux/changelog")
  else()
    set(plain "${CMAKE_BINARY_DIR}/${doc}")
  endif()
  add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/${doc}.gz"
    COMMAND gzip -9nc "${plain}" > "${CMAKE_BINARY_DIR}/${doc}.gz"
    DEPENDS "${plain}" VERBATIM)
  list(APPEND kiv_compressed_docs "${CMAKE_BINARY_DIR}/${doc}.gz")
endforeach()
add_custom_target(kiv_package_docs ALL DEPENDS ${kiv_compressed_docs})
install(FILES "${CMAKE_CURRENT_LIST_DIR}/linux/copyright" DESTINATION "${KIV_DOC_DIR}" COMPONENT plugins)
install(FILES "${CMAKE_BINARY_DIR}/packaging/changelog.gz" DESTINATION "${KIV_DOC_DIR}" COMPONENT plugins)
install(FILES "${CMAKE_BINARY_DIR}/packaging/kiv-remote.1.gz" DESTINATION share/man/man1 COMPONENT plugins)

# The build carries debug information for the tests; an installed plug-in does not
# need it, and it is most of the binaries' size. Neither install(DIRECTORY) nor
# install(PROGRAMS) strips, so the installed copies are stripped here when the install
# asks for it: CPack does, and so does `cmake --install build --strip`. As Debian strips
# them: shared objects keep their dynamic symbols, and neither keeps the .comment and
# .note sections.
install(CODE "set(KIV_STRIP \"${CMAKE_STRIP}\")" COMPONENT plugins)
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB_RECURSE kiv_installed_objects
         "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/vst3/KIV Remote.vst3/*.so"
         "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/lv2/KIV Remote.lv2/*.so")
    foreach(f IN LISTS kiv_installed_objects)
      execute_process(COMMAND "${KIV_STRIP}" --strip-unneeded --remove-section=.comment --remove-section=.note "${f}"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    execute_process(COMMAND "${KIV_STRIP}" --remove-section=.comment --remove-section=.note
                            "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/kiv-remote"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
]] COMPONENT plugins)

set(CPACK_PACKAGE_NAME "kiv-remote")
set(CPACK_PACKAGE_VENDOR "KIV Remote developers")
set(CPACK_PACKAGE_CONTACT "KIV Remote developers <kiv-remote@kivremote.example.org>")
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
# The libraries the binaries link (ALSA, FreeType...) become the package's dependencies
# through dpkg-shlibdeps. JUCE loads the X11 libraries itself when a window opens
# (dlopen), which dpkg-shlibdeps cannot see, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")

include(CPack)
