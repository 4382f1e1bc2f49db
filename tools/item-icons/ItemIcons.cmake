# The built-in item icons: drawn from the icon catalogue at build time by
# make_item_icons and packed into assets.zip, which the program carries as the
# resource ":/data/assets.zip" (the core unpacks it into the asset folder).
add_executable(make_item_icons ${CMAKE_CURRENT_LIST_DIR}/make_item_icons.cpp)
target_link_libraries(make_item_icons PRIVATE Qt5::Gui)

set(KELVRA_ITEM_ICONS_DIR ${CMAKE_BINARY_DIR}/item-icons)
set(KELVRA_ASSETS_ZIP ${KELVRA_ITEM_ICONS_DIR}/assets.zip)
set(_catalogue ${PROJECT_SOURCE_DIR}/resources/cardicons.json)
add_custom_command(OUTPUT ${KELVRA_ASSETS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${KELVRA_ITEM_ICONS_DIR}/icons
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:make_item_icons> ${_catalogue} ${KELVRA_ITEM_ICONS_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${KELVRA_ASSETS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${KELVRA_ASSETS_ZIP} --format=zip icons
  WORKING_DIRECTORY ${KELVRA_ITEM_ICONS_DIR}
  DEPENDS make_item_icons ${_catalogue}
  COMMENT "Drawing the built-in item icons"
  VERBATIM)
add_custom_target(item_icons DEPENDS ${KELVRA_ASSETS_ZIP})

set(_assets_qrc ${KELVRA_ITEM_ICONS_DIR}/assets.qrc)
file(WRITE ${_assets_qrc}.in
  "<RCC><qresource prefix=\"/data\"><file alias=\"assets.zip\">assets.zip</file></qresource></RCC>\n")
configure_file(${_assets_qrc}.in ${_assets_qrc} COPYONLY)
set(KELVRA_ASSETS_RESOURCE ${KELVRA_ITEM_ICONS_DIR}/qrc_assets.cpp)
add_custom_command(OUTPUT ${KELVRA_ASSETS_RESOURCE}
  COMMAND Qt5::rcc --name assets --output ${KELVRA_ASSETS_RESOURCE} ${_assets_qrc}
  WORKING_DIRECTORY ${KELVRA_ITEM_ICONS_DIR}
  DEPENDS ${KELVRA_ASSETS_ZIP} ${_assets_qrc}
  VERBATIM)
