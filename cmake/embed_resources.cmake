# Turns every file under resources/ into a byte array of a generated source, so the program
# carries its templates, pictures and style sheets inside itself. The generated
# resource_table.cpp maps each resource's relative path to its bytes (see runtime/resources.h).
function(kovra_embed_resources out_var resource_dir)
  file(GLOB_RECURSE resource_files CONFIGURE_DEPENDS ${resource_dir}/*)
  list(FILTER resource_files EXCLUDE REGEX "/\\.gitkeep$")
  set(gen_dir ${CMAKE_BINARY_DIR}/generated)
  set(table_cpp ${gen_dir}/resource_table.cpp)
  add_custom_command(
    OUTPUT ${table_cpp}
    COMMAND ${CMAKE_COMMAND} -DRESOURCE_DIR=${resource_dir} -DOUT=${table_cpp}
            -P ${CMAKE_SOURCE_DIR}/cmake/write_resources.cmake
    DEPENDS ${resource_files} ${CMAKE_SOURCE_DIR}/cmake/write_resources.cmake
    COMMENT "Embedding resources")
  set(${out_var} ${table_cpp} PARENT_SCOPE)
endfunction()
