# The program is built in layers, each a library that links only the layers
# below it:
#
#   top      lmapp (start-up, setup driver), lmwizard (the wizard)
#   engines  lminstall, lmuninstall, lmremoval (log-driven removal), lminstances
#   base     lmbase (settings, product names, registry and folder look-ups,
#            restart-time operations), lmportable (no Win32), framework
#
# No target has the source root on its include path. Each offers only its own
# headers, through a folder of links in the build tree, and sees only those of
# the targets it links: a header included from a layer above, or from an
# engine beside, is not found and the build stops there.

# lm_headers(TARGET HEADER...): the headers TARGET offers, named relative to
# the current source folder; included as "folder/name.h" from the source root.
function(lm_headers target)
  set(view ${CMAKE_BINARY_DIR}/headers/${target})
  file(REMOVE_RECURSE ${view})
  foreach(header ${ARGN})
    get_filename_component(source ${header} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "lm_headers(${target}): no header ${source}")
    endif()
    file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${source})
    get_filename_component(folder ${view}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${source} ${view}/${name} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${view})
  else()
    target_include_directories(${target} PUBLIC ${view})
  endif()
endfunction()
