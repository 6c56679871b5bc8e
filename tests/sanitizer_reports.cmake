# The sanitizers' reports in the folder REPORTS: with CLEAR, the folder emptied before the tests
# (and made, since a sanitizer does not make the folder of its log); without, a run that fails
# when the tests left a report there, each printed.
cmake_minimum_required(VERSION 3.22)
if(CLEAR)
    file(REMOVE_RECURSE "${REPORTS}")
    file(MAKE_DIRECTORY "${REPORTS}")
    return()
endif()
file(GLOB reports "${REPORTS}/*")
foreach(report ${reports})
    file(READ "${report}" text)
    message("${report}:\n${text}")
endforeach()
list(LENGTH reports count)
if(count GREATER 0)
    message(FATAL_ERROR "${count} sanitizer report(s) in ${REPORTS}")
endif()
