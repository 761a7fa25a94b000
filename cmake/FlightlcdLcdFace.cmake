# The LCD face as Windows raster fonts, for the Wine prefix's set-up that the Debian package and the
# zip carry: each BDF file of cmake/fonts converted by cmake/bdf-to-fnt when the package is built,
# so that no Python is needed where it is used.
#
# flightlcd_lcd_face(FOLDER FILES): the .fnt files in FOLDER, their paths in the variable FILES.
function(flightlcd_lcd_face folder files)
  file(GLOB faces CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/fonts/*.bdf)
  set(made)
  foreach(bdf IN LISTS faces)
    cmake_path(GET bdf STEM name)
    add_custom_command(OUTPUT ${folder}/${name}.fnt
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND python3 ${PROJECT_SOURCE_DIR}/cmake/bdf-to-fnt ${bdf} ${folder}/${name}.fnt
      DEPENDS ${bdf} ${PROJECT_SOURCE_DIR}/cmake/bdf-to-fnt)
    list(APPEND made ${folder}/${name}.fnt)
  endforeach()
  set(${files} ${made} PARENT_SCOPE)
endfunction()
