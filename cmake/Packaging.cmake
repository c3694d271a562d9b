# A Debian package of both programs: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME "velmor-twinfold")
set(CPACK_PACKAGE_VENDOR "Velmor")
set(CPACK_PACKAGE_CONTACT "Velmor <twinfold@velmor.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps one folder a mirror copy of another")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Named as well, in case shlibdeps is not at hand: the letter-case rules come from ICU.
string(REGEX MATCH "^[0-9]+" icu_major "${ICU_VERSION}")
# The toolkit's own dialogs and edit menus speak the language in force through its translations.
# Verified copies are hashed with xxHash.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libicu${icu_major}, libtomlplusplus3, libxxhash0, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Velmor Twinfold mirrors a source folder into a folder of the same name inside a\n\
destination: new files are copied, changed files replaced, and entries the source\n\
no longer has are deleted, sent to the Trash, or kept. Runs start by hand from two\n\
folder trees, from scheduled tasks, or from the history of runs.\n\
.\n\
The package holds the window program velmor-twinfold, the command line twinfold,\n\
and a systemd user service that runs the schedule without the window.")
include(CPack)
