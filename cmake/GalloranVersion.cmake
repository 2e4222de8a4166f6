# Writes the version of this build into OUT_DIR, run as a script (cmake -P) on every build:
#   GalloranVersion.h      #define GALLORAN_VERSION_STRING "..." for the programs
#   GalloranVersion.cmake  set(GALLORAN_VERSION "...") for the package
#   changelog.gz           the package's change log entry for this version
# Inputs: SOURCE_DIR, OUT_DIR, PROJECT_VERSION, MAINTAINER.
#
# The version is the project version; a build from a git checkout adds
# "+git<commits>.<git describe>" (dashes become dots), e.g. 0.1+git54.c0f5565 or
# 0.1+git54.c0f5565.dirty. The number of commits keeps package versions ascending
# from one commit to the next; the text is also a valid Debian version.
cmake_minimum_required(VERSION 3.25)

set(version "${PROJECT_VERSION}")
# The commit's time dates the change log, so a rebuild of one commit gives the same file.
set(date_epoch 0)
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" describe --always --dirty --abbrev=7
                  WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE rc1
                  OUTPUT_VARIABLE describe OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND "${GIT_EXECUTABLE}" rev-list --count HEAD
                  WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE rc2
                  OUTPUT_VARIABLE commits OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                  WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE rc3
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(rc1 EQUAL 0 AND rc2 EQUAL 0 AND describe MATCHES "^[A-Za-z0-9.+~-]+$")
    string(REPLACE "-" "." describe "${describe}")
    set(version "${PROJECT_VERSION}+git${commits}.${describe}")
  endif()
  if(rc3 EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
    set(date_epoch "${commit_time}")
  endif()
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(date_epoch "$ENV{SOURCE_DATE_EPOCH}")
endif()

# Each file is replaced only when its text changes, so a build at the same version
# recompiles nothing.
function(write_if_changed name content)
  file(WRITE "${OUT_DIR}/${name}.tmp" "${content}")
  file(COPY_FILE "${OUT_DIR}/${name}.tmp" "${OUT_DIR}/${name}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUT_DIR}/${name}.tmp")
endfunction()

file(MAKE_DIRECTORY "${OUT_DIR}")
write_if_changed(GalloranVersion.h
"#pragma once
// Written by cmake/GalloranVersion.cmake at build time; do not edit.
#define GALLORAN_VERSION_STRING \"${version}\"
")
write_if_changed(GalloranVersion.cmake "set(GALLORAN_VERSION \"${version}\")\n")

# The change log of a package built here: one entry for this version (Debian format).
execute_process(COMMAND date -u -R -d "@${date_epoch}" OUTPUT_VARIABLE date
                OUTPUT_STRIP_TRAILING_WHITESPACE)
write_if_changed(changelog
"galloran (${version}) unstable; urgency=medium

  * Built from the project's sources; the changes are in the project's history.

 -- ${MAINTAINER}  ${date}
")
if(NOT EXISTS "${OUT_DIR}/changelog.gz" OR "${OUT_DIR}/changelog" IS_NEWER_THAN "${OUT_DIR}/changelog.gz")
  execute_process(COMMAND gzip -n -9 -f -k "${OUT_DIR}/changelog" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot compress ${OUT_DIR}/changelog")
  endif()
endif()
