# Run by cpack before it packs the staged files (CPACK_PRE_BUILD_SCRIPTS):
# installing puts the zsh completion in share/zsh/site-functions, where
# zsh built from its own sources looks; Debian's zsh looks for a package's
# completions in /usr/share/zsh/vendor-completions instead, so the .deb
# holds it there.
cmake_policy(VERSION 3.25)
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(zsh "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/zsh")
if(NOT EXISTS "${zsh}/site-functions/_qconv")
  message(FATAL_ERROR "no zsh completion staged in ${zsh}/site-functions")
endif()
file(MAKE_DIRECTORY "${zsh}/vendor-completions")
file(RENAME "${zsh}/site-functions/_qconv" "${zsh}/vendor-completions/_qconv")
file(REMOVE_RECURSE "${zsh}/site-functions")
