# cmake -DPAGE=file.1 -P sections.cmake
# help2man makes every heading of --help but the options a subsection (.SS "Commands:"); a
# manual's readers look for them as sections (COMMANDS, EXIT STATUS), so they become sections.
file(READ ${PAGE} text)
string(REGEX MATCHALL "\n\\.SS \"[^\"\n]*:\"\n" headings "${text}")
foreach(heading ${headings})
  string(REGEX REPLACE "\n\\.SS \"([^\"\n]*):\"\n" "\\1" name "${heading}")
  string(TOUPPER "${name}" name)
  string(REPLACE "${heading}" "\n.SH \"${name}\"\n" text "${text}")
endforeach()
file(WRITE ${PAGE} "${text}")
