# The program's side of the window library: the library object, result-code wrappers, views,
# windows, creators, modal runs, command dispatch, alerts, menus, resources and icons.
target_sources(tavorin_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Alerts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BusyCursor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CABCView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CABCWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CViewBehaviorProxy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandDispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogResources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FatalErrorBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Icons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlueProgramServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputEvents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyPredicates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Menus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceHelpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunBehaviour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Screens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkarvCalls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkarvLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewBridge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewQueries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowCollectors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowKinds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowPlacement.cpp)
# BindSkarv opens the library by absolute path and hands the instance to the platform services.
target_link_libraries(tavorin_gui PUBLIC $<${TAVORIN_LINKS_LIBRARIES}:skarv> tavorin_bindings tavorin_framework_services resources PRIVATE messagebox controls)
