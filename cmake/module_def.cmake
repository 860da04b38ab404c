# One module definition file serves both Windows builds. It is written for 32-bit Windows, where a stdcall
# procedure's symbol carries "@N" (the bytes of arguments it removes from the stack) and each export renames
# it: "xlAutoOpen = xlAutoOpen@0", "_SetExcel12EntryPt@4 = SetExcel12EntryPt@4". 64-bit Windows has a single
# calling convention and no decoration, so there every export is the plain name: "xlAutoOpen",
# "SetExcel12EntryPt" (the name 64-bit Excel looks up).

# The name a 32-bit export line's exported name has in a 64-bit module.
function(veltrana_export_name64 name out)
  if(name MATCHES "^_(.+)@[0-9]+$")
    set(name "${CMAKE_MATCH_1}")
  elseif(name MATCHES "^(.+)@[0-9]+$")
    set(name "${CMAKE_MATCH_1}")
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

# Writes the 64-bit form of the module definition file def_in to def_out.
function(veltrana_write_def64 def_in def_out)
  file(STRINGS "${def_in}" _lines)
  set(_text "; Generated from ${def_in} for 64-bit Windows: undecorated names.\n")
  set(_in_exports FALSE)
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^[ \t]*;" OR _line MATCHES "^[ \t]*$")
      continue()
    elseif(_line MATCHES "^[ \t]*EXPORTS")
      set(_in_exports TRUE)
      string(APPEND _text "EXPORTS\n")
    elseif(_in_exports AND _line MATCHES "^[ \t]*([^ \t=]+)")
      veltrana_export_name64("${CMAKE_MATCH_1}" _name)
      string(APPEND _text "    ${_name}\n")
    else()
      string(APPEND _text "${_line}\n")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT "${def_out}" CONTENT "${_text}" @ONLY)
endfunction()
