# Each library has an include root of its own in the build tree, holding only its own folder, so
# an #include of another library's header resolves only for targets that link that library.
#
# kes_include_root(<target> <folder> DIRECTORY <source dir>)
#   Makes ${CMAKE_BINARY_DIR}/include/<target>/<folder> a link to <source dir> and adds the root
#   to the target's PUBLIC include directories: "#include "<folder>/x.h"" finds <source dir>/x.h.
# kes_include_root(<target> <folder> HEADERS <header>...)
#   As above, but <folder> is a directory holding one link per header: for a source folder whose
#   other headers or subfolders belong to other libraries.
function(kes_include_root target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "DIRECTORY" "HEADERS")
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  set(link ${root}/${folder})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  # The previous configuration may have left the other form, or links to headers since removed.
  # file(REMOVE) and file(REMOVE_RECURSE) remove links themselves, never what they point to.
  if(IS_SYMLINK ${link})
    file(REMOVE ${link})
  elseif(IS_DIRECTORY ${link})
    file(REMOVE_RECURSE ${link})
  endif()
  if(arg_DIRECTORY)
    file(CREATE_LINK ${arg_DIRECTORY} ${link} SYMBOLIC)
  else()
    file(MAKE_DIRECTORY ${link})
    foreach(header ${arg_HEADERS})
      get_filename_component(name ${header} NAME)
      file(CREATE_LINK ${header} ${link}/${name} SYMBOLIC)
    endforeach()
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
