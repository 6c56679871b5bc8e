# A manual page, written when the program is built: its .1.in with the version and the OPTIONS
# section mezzanine-options wrote from the table of options.
# cmake -DPAGE_IN=page.1.in -DOPTIONS_FILE=page.options -DPAGE=page.1 -DPROJECT_VERSION=x -P page.cmake
file(READ "${OPTIONS_FILE}" OPTIONS)
string(STRIP "${OPTIONS}" OPTIONS)
configure_file("${PAGE_IN}" "${PAGE}" @ONLY)
