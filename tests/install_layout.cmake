# Installs the build into a scratch prefix and checks the standard layout: programs in bin,
# themes in share/mezzanine, the desktop entry, icon and metainfo under one id, each file
# in the install manifest, both validators content, and an installed window that starts
# from another directory and finds its themes.
cmake_minimum_required(VERSION 3.22)
set(prefix "${BUILD_DIR}/install-layout-check")
set(id dev.quillbeck.Mezzanine)
file(REMOVE_RECURSE "${prefix}")
file(REMOVE "${BUILD_DIR}/install_manifest.txt")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(expected bin/mezzanine bin/mezzanine-cli
             share/mezzanine/custom_theme_dark.json share/mezzanine/custom_theme_light.json
             share/applications/${id}.desktop share/icons/hicolor/scalable/apps/${id}.svg
             share/metainfo/${id}.metainfo.xml
             share/man/man1/mezzanine.1 share/man/man1/mezzanine-cli.1
             share/bash-completion/completions/mezzanine share/bash-completion/completions/mezzanine-cli
             lib/systemd/user/mezzanine-watch@.service
             share/mezzanine/translations/mezzanine_de.qm share/mezzanine/translations/mezzanine-cli_de.qm)
file(STRINGS "${BUILD_DIR}/install_manifest.txt" manifest)
file(GLOB_RECURSE installed RELATIVE "${prefix}" LIST_DIRECTORIES false "${prefix}/*")
list(SORT installed)
set(wanted ${expected})
list(SORT wanted)
if(NOT installed STREQUAL wanted)
    message(FATAL_ERROR "installed: ${installed}\nexpected: ${wanted}")
endif()
foreach(file ${expected})
    if(NOT "${prefix}/${file}" IN_LIST manifest)
        message(FATAL_ERROR "not in the install manifest: ${file}")
    endif()
endforeach()

execute_process(COMMAND desktop-file-validate "${prefix}/share/applications/${id}.desktop"
                RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate: ${status} ${said}")
endif()
execute_process(COMMAND appstreamcli validate --no-net "${prefix}/share/metainfo/${id}.metainfo.xml"
                RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate: ${status} ${said}")
endif()
file(READ "${prefix}/share/metainfo/${id}.metainfo.xml" metainfo)
if(NOT metainfo MATCHES "<release version=\"${VERSION}\"")
    message(FATAL_ERROR "the metainfo has no release entry for ${VERSION}")
endif()

# The watch folder's service, as an instance, with the installed program in it: systemd's own
# check says nothing (it warns of a value it cannot read without failing).
set(unit_dir "${BUILD_DIR}/unit-check")
file(REMOVE_RECURSE "${unit_dir}")
file(MAKE_DIRECTORY "${unit_dir}/runtime")
file(READ "${prefix}/lib/systemd/user/mezzanine-watch@.service" unit)
if(NOT unit MATCHES "ExecStart=/[^ ]*/mezzanine-cli --watch ")
    message(FATAL_ERROR "the unit does not start mezzanine-cli --watch: ${unit}")
endif()
string(REGEX REPLACE "ExecStart=[^ ]*/mezzanine-cli" "ExecStart=${prefix}/bin/mezzanine-cli" unit "${unit}")
file(WRITE "${unit_dir}/mezzanine-watch@footage.service" "${unit}")
# A user manager's check needs a runtime folder; the manual page it names is the installed one.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "XDG_RUNTIME_DIR=${unit_dir}/runtime" "MANPATH=${prefix}/share/man"
                        systemd-analyze verify --user "${unit_dir}/mezzanine-watch@footage.service"
                RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "systemd-analyze verify: ${status} ${said}")
endif()
# Its sandbox: systemd's own rating of what the service may reach, 5.0 at most ("OK").
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "XDG_RUNTIME_DIR=${unit_dir}/runtime"
                        systemd-analyze security --offline=yes --threshold=50 --user
                        "${unit_dir}/mezzanine-watch@footage.service"
                RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
string(REGEX MATCH "Overall exposure level for [^:]*: ([0-9.]+)" rating "${said}")
if(NOT status EQUAL 0 OR NOT rating)
    message(FATAL_ERROR "systemd-analyze security rates the watch's unit above 5.0: ${status} ${said}")
endif()
message(STATUS "the watch's unit: exposure ${CMAKE_MATCH_1}")
file(REMOVE_RECURSE "${unit_dir}")

execute_process(COMMAND "${prefix}/bin/mezzanine-cli" --version RESULT_VARIABLE status OUTPUT_VARIABLE said)
if(NOT status EQUAL 0 OR NOT said MATCHES "^mezzanine-cli ")
    message(FATAL_ERROR "installed mezzanine-cli does not run: ${status} ${said}")
endif()
# The window, started from another directory, finds its themes; SIGTERM ends it (status
# 128 + 15), sent once the window handles it (SigCgt has bit 15), so that the test waits for
# readiness, not a time.
execute_process(COMMAND bash -c "\"$0\" & pid=$!; for i in $(seq 200); do \
                    mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' /proc/$pid/status 2>/dev/null); \
                    [ -n \"$mask\" ] && (( (0x$mask >> 14) & 1 )) && break; sleep 0.05; done; \
                    kill -TERM $pid; wait $pid" "${prefix}/bin/mezzanine"
                WORKING_DIRECTORY /
                RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 143 OR said MATCHES "Could not load colour theme")
    message(FATAL_ERROR "installed window: ${status} ${said}")
endif()
file(REMOVE_RECURSE "${prefix}")
