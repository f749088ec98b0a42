# The typefaces the editor draws with, compiled into the plug-in's shared code as
# FontData::NunitoSansSemiBold_ttf and so on (header FontData.h), with their licence text.
# The files are committed under resources/fonts; the build never downloads them.
set(MBFX_FONT_DIR "${CMAKE_SOURCE_DIR}/resources/fonts")
juce_add_binary_data(VUZODOVA2_Fonts
  HEADER_NAME FontData.h
  NAMESPACE FontData
  SOURCES
    "${MBFX_FONT_DIR}/NunitoSans-ExtraLight.ttf"
    "${MBFX_FONT_DIR}/NunitoSans-Light.ttf"
    "${MBFX_FONT_DIR}/NunitoSans-Regular.ttf"
    "${MBFX_FONT_DIR}/NunitoSans-SemiBold.ttf"
    "${MBFX_FONT_DIR}/NunitoSans-Bold.ttf"
    "${MBFX_FONT_DIR}/NunitoSans-Black.ttf"
    "${MBFX_FONT_DIR}/OpenSans-Bold.ttf"
    "${MBFX_FONT_DIR}/OFL.txt")
set_target_properties(VUZODOVA2_Fonts PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(VUZODOVA2 PRIVATE VUZODOVA2_Fonts)
