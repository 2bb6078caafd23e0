# Finds the Qt 6 build of QScintilla, which ships neither a CMake package nor a pkg-config file.
# Defines QScintillaQt6_FOUND and the imported target QScintilla::QScintilla.
find_package(Qt6 COMPONENTS Widgets PrintSupport QUIET)
set(_qsci_hints)
if(TARGET Qt6::Core)
    get_target_property(_qt_core_inc Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
    foreach(_d IN LISTS _qt_core_inc)
        list(APPEND _qsci_hints "${_d}/.." "${_d}")
    endforeach()
endif()
find_path(QScintillaQt6_INCLUDE_DIR
    NAMES Qsci/qsciscintilla.h
    HINTS ${_qsci_hints}
    PATH_SUFFIXES qt6 x86_64-linux-gnu/qt6 aarch64-linux-gnu/qt6)
find_library(QScintillaQt6_LIBRARY NAMES qscintilla2_qt6)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QScintillaQt6
    REQUIRED_VARS QScintillaQt6_LIBRARY QScintillaQt6_INCLUDE_DIR)

if(QScintillaQt6_FOUND AND NOT TARGET QScintilla::QScintilla)
    add_library(QScintilla::QScintilla UNKNOWN IMPORTED)
    set_target_properties(QScintilla::QScintilla PROPERTIES
        IMPORTED_LOCATION "${QScintillaQt6_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${QScintillaQt6_INCLUDE_DIR}"
        INTERFACE_COMPILE_DEFINITIONS "QSCINTILLA_DLL")
    set_property(TARGET QScintilla::QScintilla APPEND PROPERTY
        INTERFACE_LINK_LIBRARIES Qt6::Widgets Qt6::PrintSupport)
endif()
mark_as_advanced(QScintillaQt6_INCLUDE_DIR QScintillaQt6_LIBRARY)
