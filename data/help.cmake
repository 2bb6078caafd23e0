# The help and the keyword database are built together from their one source of truth (see
# tools/helpgen/torvex_helpgen.py): the language reference (help/reference/*.ref), the
# environment's topics (help/*.htm) and database.znd. The generator writes the reference pages,
# the Qt help project and the database with a HELP entry for every keyword; qhelpgenerator
# compiles the pages into the help collection (help/TorvexIDE.qhc and TorvexIDE.qch) that the
# help window shows. A keyword without a page, or a page that names no keyword, fails the build.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(_help_src "${CMAKE_CURRENT_SOURCE_DIR}/help")
set(_help_stage "${CMAKE_BINARY_DIR}/help-staging")
set(_help_gen "${PROJECT_SOURCE_DIR}/tools/helpgen/torvex_helpgen.py")
set(_help_db "${TORVEX_BIN_DIR}/database.znd")
set(_help_stamp "${CMAKE_BINARY_DIR}/help-staging.stamp")
file(GLOB _help_refs CONFIGURE_DEPENDS "${_help_src}/reference/*.ref")
file(GLOB _help_topics CONFIGURE_DEPENDS "${_help_src}/*.htm")

set(_help_collection_cmds)
if(TORVEX_BUILD_GUI)
    find_package(Qt6 REQUIRED COMPONENTS ToolsTools)
    set(_help_collection_cmds
        COMMAND ${CMAKE_COMMAND} -E rm -f "${_help_stage}/TorvexIDE.qhc" "${_help_stage}/TorvexIDE.qch"
        COMMAND Qt6::qhelpgenerator -s "${_help_stage}/TorvexIDE.qhcp" -o "${_help_stage}/TorvexIDE.qhc")
endif()

add_custom_command(
    OUTPUT "${_help_stamp}" "${_help_db}"
    COMMAND Python3::Interpreter "${_help_gen}" --database "${CMAKE_CURRENT_SOURCE_DIR}/database.znd"
            --reference "${_help_src}/reference" --topics "${_help_src}" --out "${_help_stage}"
            --database-out "${_help_db}"
    ${_help_collection_cmds}
    COMMAND Python3::Interpreter "${_help_gen}" publish "${_help_stage}" "${TORVEX_BIN_DIR}/help"
    COMMAND ${CMAKE_COMMAND} -E touch "${_help_stamp}"
    DEPENDS "${_help_gen}" "${CMAKE_CURRENT_SOURCE_DIR}/database.znd" ${_help_refs} ${_help_topics}
    COMMENT "Building the help and the keyword database"
    VERBATIM)
add_custom_target(torvex_data_help ALL DEPENDS "${_help_stamp}")
# The database is an output of the same step; one target runs it, the other names it.
add_custom_target(torvex_data_database ALL)
add_dependencies(torvex_data_database torvex_data_help)

torvex_install_path("." _help_db_dest)
install(FILES "${_help_db}" DESTINATION "${_help_db_dest}")
torvex_install_path("help" _help_dest)
install(DIRECTORY "${_help_stage}/" DESTINATION "${_help_dest}"
        FILES_MATCHING PATTERN "*.htm" PATTERN "*.qch" PATTERN "*.qhc")
