# Included when installing, with KELVO_BINDIR, KELVO_DATADIR and KELVO_DOCDIR set to the
# installed folders: those folders as the desktop entry and the manual page must write them,
# so that a prefix such as "/home/Jane Doe/.local" stays one path.
#
# As desktop launchers read it: Exec's program is quoted when it holds anything but plain
# path characters; inside the quotes ", `, $ and \ take a backslash, and the value's own
# string escape then doubles every backslash; % is doubled in any case. Path is a plain
# string, whose only escape is the doubled backslash.
set(exec "${KELVO_BINDIR}/kelvo_emulator")
string(REPLACE "%" "%%" exec "${exec}")
if(NOT exec MATCHES "^[A-Za-z0-9_./+,=:@%-]*$")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  foreach(char "\"" "`" "\$")
    string(REPLACE "${char}" "\\${char}" exec "${exec}")
  endforeach()
  set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" KELVO_EXEC "${exec}")
string(REPLACE "\\" "\\\\" KELVO_PATH "${KELVO_DATADIR}")

# Manual page: the paths are quoted macro arguments, where \ and " must be escaped.
foreach(folder DATADIR DOCDIR)
  string(REPLACE "\\" "\\e" roff "${KELVO_${folder}}")
  string(REPLACE "\"" "\\(dq" KELVO_MAN_${folder} "${roff}")
endforeach()
