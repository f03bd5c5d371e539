# SPDX-License-Identifier: GPL-3.0-or-later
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

# The toolkit's own catalogs (its standard buttons: "Abbrechen",
# "Annuler") for the languages the program speaks besides English: Windows
# has none of them. They come from Debian's translation package of the
# toolkit, the same 3.2 series as the toolkit built for Windows, which has
# none for Portuguese in Debian 12, nor for Korean, Norwegian, Romanian,
# Hebrew or Arabic: there the standard buttons read in English, unless a
# later package brings them.
set(wx_sprachen de ca cs da el es fi fr hu it ja nl pl ru sv tr uk zh_CN)
foreach(sprache ar he ko nb pt_BR ro)
  if(EXISTS /usr/share/locale/${sprache}/LC_MESSAGES/wxstd-3.2.mo)
    list(APPEND wx_sprachen ${sprache})
  endif()
endforeach()
foreach(sprache ${wx_sprachen})
  set(mo /usr/share/locale/${sprache}/LC_MESSAGES/wxstd-3.2.mo)
  if(NOT EXISTS ${mo})
    message(FATAL_ERROR "${mo} is missing: the toolkit's catalogs come from wx3.2-i18n")
  endif()
  file(COPY ${mo} DESTINATION ${CMAKE_BINARY_DIR}/share/locale/${sprache}/LC_MESSAGES)
endforeach()

# Every catalog where the toolkit looks beside the program.
add_custom_command(TARGET klangkompass POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_BINARY_DIR}/share/locale
          $<TARGET_FILE_DIR:klangkompass>)

# The same catalogs for the installer: what it puts in place and what its
# uninstaller removes again.
file(GLOB po_dateien ${CMAKE_SOURCE_DIR}/po/*.po)
set(kataloge)
foreach(po ${po_dateien})
  get_filename_component(sprache ${po} NAME_WE)
  list(APPEND kataloge ${sprache}/LC_MESSAGES/kompas.mo)
endforeach()
foreach(sprache ${wx_sprachen})
  list(APPEND kataloge ${sprache}/LC_MESSAGES/wxstd-3.2.mo)
endforeach()
set(installieren "!macro KATALOGE_INSTALLIEREN\n")
set(entfernen "!macro KATALOGE_ENTFERNEN\n")
foreach(katalog ${kataloge})
  get_filename_component(ordner ${katalog} DIRECTORY)
  get_filename_component(name ${katalog} NAME)
  get_filename_component(sprache ${ordner} DIRECTORY)
  string(REPLACE "/" "\\" ordner_win ${ordner})
  string(APPEND installieren "  SetOutPath \"$INSTDIR\\${ordner_win}\"\n"
         "  File \"/oname=${name}\" \"${CMAKE_BINARY_DIR}/share/locale/${katalog}\"\n")
  string(APPEND entfernen "  Delete \"$INSTDIR\\${ordner_win}\\${name}\"\n"
         "  RMDir \"$INSTDIR\\${ordner_win}\"\n  RMDir \"$INSTDIR\\${sprache}\"\n")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/kataloge.nsh "${installieren}!macroend\n${entfernen}!macroend\n")

# The installer, built with NSIS when it is there.
find_program(MAKENSIS makensis)
if(MAKENSIS)
  set(installer ${CMAKE_BINARY_DIR}/klangkompass-${PROJECT_VERSION}-setup.exe)
  set(nsi ${CMAKE_SOURCE_DIR}/windows/klangkompass.nsi)
  add_custom_command(OUTPUT ${installer}
    COMMAND ${MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DEXE=$<TARGET_FILE:klangkompass>
            -DKATALOGE=${CMAKE_BINARY_DIR}/kataloge.nsh -DICO=${ico_datei}
            -DAUSGABE=${installer} ${nsi}
    DEPENDS klangkompass kataloge ${nsi} ${ico_datei} ${CMAKE_BINARY_DIR}/kataloge.nsh
    COMMENT "Building the installer")
  add_custom_target(installer ALL DEPENDS ${installer})
endif()
