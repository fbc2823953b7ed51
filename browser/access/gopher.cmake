# The Gopher client and the built-in icon table.
target_sources(qorvdl_access PRIVATE ${CMAKE_CURRENT_LIST_DIR}/gophericons.cpp)
