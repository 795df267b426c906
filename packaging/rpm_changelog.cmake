# The .rpm's changelog, made from the Debian changelog packaging/changelog
# at configure time: each entry's version (with the .rpm's release), its
# maintainer and date, and its items, newest first as in the Debian file.

# A line is a list item here: its semicolons stand in as another character.
string(ASCII 1 qvsum_semicolon)
set(qvsum_changelog_entry_head "^[^ ]+ \\(([^)]+)\\) [^${qvsum_semicolon}]*${qvsum_semicolon} urgency=[a-z]+$")
set(qvsum_changelog_entry_tail
    "^ -- (.+ <[^>]+>)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) [0-9:]+ [-+][0-9]+$")

function(qvsum_write_rpm_changelog debian_changelog out_file release)
  file(READ "${debian_changelog}" content)
  string(REPLACE ";" "${qvsum_semicolon}" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(text "")
  set(version "")
  set(items "")
  foreach(line IN LISTS lines)
    if(line MATCHES "${qvsum_changelog_entry_head}")
      set(version "${CMAKE_MATCH_1}")
      if(NOT version MATCHES "-")
        string(APPEND version "-${release}")
      endif()
      set(items "")
    elseif(line MATCHES "^  \\* (.*)$")
      string(APPEND items "- ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^    (.*)$")
      string(APPEND items "  ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "${qvsum_changelog_entry_tail}")
      if(version STREQUAL "" OR items STREQUAL "")
        message(FATAL_ERROR "${debian_changelog}: an entry without its version line or its items")
      endif()
      math(EXPR day "${CMAKE_MATCH_3}")  # rpm's day of the month has no leading zero
      if(NOT text STREQUAL "")
        string(APPEND text "\n")
      endif()
      string(APPEND text "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${day} ${CMAKE_MATCH_5} ${CMAKE_MATCH_1}"
                         " - ${version}\n${items}")
      set(version "")
    elseif(NOT line STREQUAL "")
      message(FATAL_ERROR "${debian_changelog}: not a Debian changelog line: ${line}")
    endif()
  endforeach()
  if(text STREQUAL "" OR NOT version STREQUAL "")
    message(FATAL_ERROR "${debian_changelog}: no complete entry")
  endif()
  string(REPLACE "${qvsum_semicolon}" ";" text "${text}")
  string(REPLACE "%" "%%" text "${text}")  # the spec file would expand a macro
  file(WRITE "${out_file}" "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${debian_changelog}")
endfunction()
