# ostrel_embed_texts(<target> <namespace> <file>...)
#
# Compiles text files into the target as std::string_view constants in <namespace>, one per
# file, named after the file's stem (common.wgsl becomes `common`). The generated source is
# remade whenever one of the files changes.
function(ostrel_embed_texts target namespace)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_texts.cpp)
  set(inputs "")
  foreach(file IN LISTS ARGN)
    get_filename_component(absolute ${file} ABSOLUTE)
    list(APPEND inputs ${absolute})
  endforeach()
  list(JOIN inputs "|" joined)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DNAMESPACE=${namespace} "-DINPUTS=${joined}" -P
            ${OSTREL_EMBED_SCRIPT}
    DEPENDS ${inputs} ${OSTREL_EMBED_SCRIPT}
    COMMENT "Embedding the texts of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

set(OSTREL_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_texts_write.cmake)
