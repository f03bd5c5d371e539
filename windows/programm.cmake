# The Windows program: a GUI executable with its icon (made from the SVG at
# build time) and version information, statically linked so that one
# klangkompass.exe runs without DLLs beside it.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ICOTOOL icotool REQUIRED)
set(ico_datei ${CMAKE_BINARY_DIR}/klangkompass.ico)
set(ico_bilder)
foreach(groesse 16 24 32 48 64 256)
  set(png ${CMAKE_BINARY_DIR}/icon/klangkompass-${groesse}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icon
    COMMAND ${RSVG_CONVERT} -w ${groesse} -h ${groesse} -o ${png}
            ${CMAKE_SOURCE_DIR}/desktop/klangkompass.svg
    DEPENDS ${CMAKE_SOURCE_DIR}/desktop/klangkompass.svg)
  list(APPEND ico_bilder ${png})
endforeach()
# The largest image stored as PNG, the small ones as bitmaps.
list(POP_BACK ico_bilder gross)
add_custom_command(OUTPUT ${ico_datei}
  COMMAND ${ICOTOOL} -c -o ${ico_datei} ${ico_bilder} -r ${gross}
  DEPENDS ${ico_bilder} ${gross}
  COMMENT "Making the program's icon")
add_custom_target(programmsymbol DEPENDS ${ico_datei})

set(ICO_DATEI ${ico_datei})
configure_file(app/klangkompass.rc.in ${CMAKE_BINARY_DIR}/klangkompass.rc @ONLY)
target_sources(klangkompass PRIVATE ${CMAKE_BINARY_DIR}/klangkompass.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/klangkompass.rc PROPERTIES OBJECT_DEPENDS ${ico_datei})
target_include_directories(klangkompass PRIVATE ${wxWidgets_INCLUDE_DIRS})
add_dependencies(klangkompass programmsymbol)
set_target_properties(klangkompass PROPERTIES WIN32_EXECUTABLE TRUE)

# The English catalog where the toolkit looks beside the program.
add_custom_command(TARGET klangkompass POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_BINARY_DIR}/share/locale
          $<TARGET_FILE_DIR:klangkompass>)

# The installer, built with NSIS when it is there.
find_program(MAKENSIS makensis)
if(MAKENSIS)
  set(installer ${CMAKE_BINARY_DIR}/klangkompass-${PROJECT_VERSION}-setup.exe)
  set(nsi ${CMAKE_SOURCE_DIR}/windows/klangkompass.nsi)
  set(mo_en ${CMAKE_BINARY_DIR}/share/locale/en/LC_MESSAGES/kompas.mo)
  add_custom_command(OUTPUT ${installer}
    COMMAND ${MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DEXE=$<TARGET_FILE:klangkompass>
            -DMO=${mo_en} -DICO=${ico_datei} -DAUSGABE=${installer} ${nsi}
    DEPENDS klangkompass kataloge ${nsi} ${ico_datei}
    COMMENT "Building the installer")
  add_custom_target(installer ALL DEPENDS ${installer})
endif()
