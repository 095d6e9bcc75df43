# Makes the page (frontend/dist) when it is missing or older than any of its sources, as the
# scripts do: `npm ci` when the installed packages are missing or older than the lock file,
# then `npm run build`. Where npm is not installed, a stale page stops the build with the
# commands to run. Several build folders share one page folder, so the check and the build
# hold a lock on it.
#
#   cmake -DPAGE_DIR=<frontend> -DNPM=<npm or empty> -P build_page.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT PAGE_DIR)
  message(FATAL_ERROR "build_page.cmake: PAGE_DIR is not set")
endif()

set(index "${PAGE_DIR}/dist/index.html")
set(lock_file "${PAGE_DIR}/package-lock.json")

# What the built page is made from.
file(GLOB_RECURSE sources LIST_DIRECTORIES false
  "${PAGE_DIR}/src/*" "${PAGE_DIR}/public/*")
foreach(name index.html package.json package-lock.json vite.config.ts tsconfig.json)
  if(EXISTS "${PAGE_DIR}/${name}")
    list(APPEND sources "${PAGE_DIR}/${name}")
  endif()
endforeach()

function(page_is_stale out)
  set(stale FALSE)
  if(NOT EXISTS "${index}")
    set(stale TRUE)
  endif()
  foreach(source IN LISTS sources)
    # Compared to the nanosecond where the system keeps it.
    if(NOT stale AND "${source}" IS_NEWER_THAN "${index}")
      set(stale TRUE)
    endif()
  endforeach()
  set(${out} ${stale} PARENT_SCOPE)
endfunction()

file(LOCK "${PAGE_DIR}/.page-build.lock" GUARD PROCESS TIMEOUT 1800 RESULT_VARIABLE locked)
if(NOT locked STREQUAL "0")
  message(FATAL_ERROR "build_page.cmake: cannot lock ${PAGE_DIR}: ${locked}")
endif()

page_is_stale(stale)
if(NOT stale)
  return()
endif()

if(NOT NPM)
  message(FATAL_ERROR
    "The page (${PAGE_DIR}/dist) is missing or older than its sources, and npm was not found.\n"
    "Install Node.js with npm, then run:\n"
    "  cd ${PAGE_DIR} && npm ci && npm run build\n"
    "and build again (or configure with -DVELMORIN_PAGE_BUILD=OFF to embed what is there).")
endif()

set(installed "${PAGE_DIR}/node_modules/.package-lock.json")
if(NOT EXISTS "${installed}" OR "${lock_file}" IS_NEWER_THAN "${installed}")
  message(STATUS "Installing the page's packages: npm ci")
  execute_process(COMMAND "${NPM}" ci --no-audit --no-fund --loglevel=error
    WORKING_DIRECTORY "${PAGE_DIR}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "npm ci failed (${result}) in ${PAGE_DIR}")
  endif()
endif()

message(STATUS "Building the page: npm run build")
execute_process(COMMAND "${NPM}" run build
  WORKING_DIRECTORY "${PAGE_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "npm run build failed (${result}) in ${PAGE_DIR}")
endif()
if(NOT EXISTS "${index}")
  message(FATAL_ERROR "npm run build made no ${index}")
endif()
