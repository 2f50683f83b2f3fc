# The editor's embedded resources: four fonts from the pinned npm packages and the
# three pictures under resources/, compiled into one binary-data library.
#
# The fonts are not committed: scripts/setup runs `npm ci`, and configuring copies
# the TTFs out of node_modules under the file names the code expects.

set(KIV_FONT_PACKAGES "${CMAKE_CURRENT_SOURCE_DIR}/node_modules/@expo-google-fonts")
set(KIV_FONT_DIR "${CMAKE_CURRENT_BINARY_DIR}/fonts")

# Pairs of <file in node_modules>|<name in the build>.
set(KIV_FONTS
  "space-mono/700Bold/SpaceMono_700Bold.ttf|SpaceMono-Bold.ttf"
  "space-mono/400Regular/SpaceMono_400Regular.ttf|SpaceMono-Regular.ttf"
  "chakra-petch/500Medium/ChakraPetch_500Medium.ttf|ChakraPetch-Medium.ttf"
  "michroma/400Regular/Michroma_400Regular.ttf|Michroma-Regular.ttf")

set(KIV_RESOURCE_FILES)
foreach(pair IN LISTS KIV_FONTS)
  string(REPLACE "|" ";" parts "${pair}")
  list(GET parts 0 from)
  list(GET parts 1 to)
  if(NOT EXISTS "${KIV_FONT_PACKAGES}/${from}")
    message(FATAL_ERROR
      "The font ${KIV_FONT_PACKAGES}/${from} is missing.\n"
      "Run scripts/setup once: it installs the pinned font packages with `npm ci`.")
  endif()
  # configure_file copies only when the source changed and re-runs configure when it does.
  configure_file("${KIV_FONT_PACKAGES}/${from}" "${KIV_FONT_DIR}/${to}" COPYONLY)
  list(APPEND KIV_RESOURCE_FILES "${KIV_FONT_DIR}/${to}")
endforeach()

list(APPEND KIV_RESOURCE_FILES
  "${CMAKE_CURRENT_SOURCE_DIR}/resources/wordmark_strip.png"
  "${CMAKE_CURRENT_SOURCE_DIR}/resources/ball_frames.png"
  "${CMAKE_CURRENT_SOURCE_DIR}/resources/brand_mark.png")

juce_add_binary_data(kiv_resources
  HEADER_NAME BinaryData.h
  NAMESPACE BinaryData
  SOURCES ${KIV_RESOURCE_FILES})

# JUCE's rule regenerates the arrays only when the list of files changes; make it
# follow the files' contents too, so a redrawn picture reaches the plug-in.
add_custom_command(
  OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_kiv_resources/JuceLibraryCode/BinaryData1.cpp"
  APPEND
  DEPENDS ${KIV_RESOURCE_FILES})

# Public, so the tests and tools that link the shared code can reach the arrays too.
target_link_libraries(KIVRemote PUBLIC kiv_resources)
