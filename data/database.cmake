# The keyword database: the environment reads database.znd from its own program folder at
# start-up (user additions live in the user's database folder, not here).
torvex_copy_data(torvex_data_database "${CMAKE_CURRENT_SOURCE_DIR}" "." "database.znd")
