# The resources tree: every picture, sheet, sound, skeleton, emitter and font the game loads, made
# from the sources in assets/ by assets/build.py into ${CMAKE_BINARY_DIR}/resources.
#
# The driver keeps content hashes per output and remakes only what changed; CMake reruns it only
# when a file under assets/ changed (or a file was added or removed there).
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(GLIMMERBAY_ASSETS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(GLIMMERBAY_RESOURCES_DIR ${CMAKE_BINARY_DIR}/resources)
set(GLIMMERBAY_RESOURCES_STAMP ${CMAKE_BINARY_DIR}/resources.stamp)

file(GLOB_RECURSE GLIMMERBAY_ASSET_SOURCES CONFIGURE_DEPENDS
     ${GLIMMERBAY_ASSETS_DIR}/*.svg ${GLIMMERBAY_ASSETS_DIR}/*.json ${GLIMMERBAY_ASSETS_DIR}/*.py)
list(FILTER GLIMMERBAY_ASSET_SOURCES EXCLUDE REGEX "/__pycache__/")

# Every file the tree ships, from the manifest: listed as byproducts so that a deleted or
# damaged output (not only a changed source) makes the build run the driver again.
set(GLIMMERBAY_MANIFEST ${GLIMMERBAY_ASSETS_DIR}/manifest.json)
# Scenes may list their files in fragments of their own, assets/manifest.d/*.json.
file(GLOB GLIMMERBAY_MANIFEST_FRAGMENTS CONFIGURE_DEPENDS ${GLIMMERBAY_ASSETS_DIR}/manifest.d/*.json)
list(SORT GLIMMERBAY_MANIFEST_FRAGMENTS)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${GLIMMERBAY_MANIFEST} ${GLIMMERBAY_MANIFEST_FRAGMENTS})
set(GLIMMERBAY_RESOURCE_FILES)
foreach(_file IN ITEMS ${GLIMMERBAY_MANIFEST} ${GLIMMERBAY_MANIFEST_FRAGMENTS})
  file(READ ${_file} _manifest)
  string(JSON _count LENGTH "${_manifest}" outputs)
  if(_count EQUAL 0)
    continue()
  endif()
  math(EXPR _last "${_count} - 1")
  foreach(_i RANGE ${_last})
    string(JSON _path GET "${_manifest}" outputs ${_i} path)
    string(JSON _kind GET "${_manifest}" outputs ${_i} kind)
    string(JSON _double ERROR_VARIABLE _no_double GET "${_manifest}" outputs ${_i} double)
    list(APPEND GLIMMERBAY_RESOURCE_FILES ${GLIMMERBAY_RESOURCES_DIR}/${_path})
    if(_kind MATCHES "^(picture|sheet|composite)$" AND NOT _double STREQUAL "OFF")
      string(REGEX REPLACE "(\\.[^./]+)$" "@2x\\1" _twin "${_path}")
      list(APPEND GLIMMERBAY_RESOURCE_FILES ${GLIMMERBAY_RESOURCES_DIR}/${_twin})
    endif()
  endforeach()
endforeach()

cmake_host_system_information(RESULT GLIMMERBAY_ASSET_JOBS QUERY NUMBER_OF_LOGICAL_CORES)

add_custom_command(
  OUTPUT ${GLIMMERBAY_RESOURCES_STAMP}
  BYPRODUCTS ${GLIMMERBAY_RESOURCE_FILES}
  COMMAND ${CMAKE_COMMAND} -E env PYTHONDONTWRITEBYTECODE=1
          ${Python3_EXECUTABLE} -B ${GLIMMERBAY_ASSETS_DIR}/build.py
          --out ${GLIMMERBAY_RESOURCES_DIR} --jobs ${GLIMMERBAY_ASSET_JOBS}
          --stamp ${GLIMMERBAY_RESOURCES_STAMP}
  DEPENDS ${GLIMMERBAY_ASSET_SOURCES} ${GLIMMERBAY_MANIFEST} ${GLIMMERBAY_MANIFEST_FRAGMENTS}
  COMMENT "Building resources from assets/"
  VERBATIM)

# The title's flat picture of the hub is the hub's own first frame, drawn by hubstill once the
# other outputs exist (and again whenever the game or the hub's art changes). Where no offscreen
# OpenGL can be made, the picture composed from the manifest's layers stands in. Mesa's software
# OpenGL keeps allocations past exit, so a sanitizer build's tool runs without leak detection.
set(GLIMMERBAY_HUBSTILL_STAMP ${CMAKE_BINARY_DIR}/hubstill.stamp)
add_custom_command(
  OUTPUT ${GLIMMERBAY_HUBSTILL_STAMP}
  COMMAND ${CMAKE_COMMAND} -E env PYTHONDONTWRITEBYTECODE=1 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0
          ${Python3_EXECUTABLE} -B ${GLIMMERBAY_ASSETS_DIR}/build.py
          --out ${GLIMMERBAY_RESOURCES_DIR} --only images/carwash_main.jpg
          --hubstill $<TARGET_FILE:hubstill> --stamp ${GLIMMERBAY_HUBSTILL_STAMP}
  DEPENDS ${GLIMMERBAY_RESOURCES_STAMP} hubstill
  COMMENT "Drawing the hub's first frame for the title"
  VERBATIM)

add_custom_target(resources ALL DEPENDS ${GLIMMERBAY_RESOURCES_STAMP} ${GLIMMERBAY_HUBSTILL_STAMP})
