# The page step over a page folder of its own: which npm commands run, in which state of the
# folder, and what happens where npm is missing. The stand-in npm writes down its arguments
# and makes what the real one would (the installed packages' lock, dist/index.html).
#   cmake -DSCRIPT=<build_page.cmake> -DWORK=<empty folder> -P build_page_test.cmake
cmake_minimum_required(VERSION 3.25)

set(page "${WORK}/frontend")
set(log "${WORK}/calls.log")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${page}/src" "${page}/public")
file(WRITE "${page}/src/main.ts" "main")
file(WRITE "${page}/index.html" "<html>")
file(WRITE "${page}/package.json" "{}")
file(WRITE "${page}/package-lock.json" "{}")
file(WRITE "${WORK}/npm" "#!/bin/sh
echo \"$*\" >> '${log}'
case \"$1\" in
  ci) mkdir -p node_modules && echo '{}' > node_modules/.package-lock.json ;;
  run) mkdir -p dist && echo '<html>' > dist/index.html ;;
esac
")
file(CHMOD "${WORK}/npm" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
# Files made later must be newer even where the system keeps whole seconds.
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)

set(failures 0)
# step(<name> <npm or "">): runs the page step; then expect(...) checks its outcome.
macro(step name npm)
  set(case "${name}")
  file(REMOVE "${log}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${page} -DNPM=${npm} -P ${SCRIPT}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(calls "")
  if(EXISTS "${log}")
    file(STRINGS "${log}" calls)
  endif()
endmacro()
macro(expect want_ok want_calls)
  if(${want_ok})
    set(ok_wanted 0)
  else()
    set(ok_wanted 1)
  endif()
  set(ok_seen 0)
  if(NOT result EQUAL 0)
    set(ok_seen 1)
  endif()
  if(NOT ok_seen EQUAL ok_wanted OR NOT "${calls}" STREQUAL "${want_calls}")
    message(SEND_ERROR "${case}: result ${result}, npm calls [${calls}], wanted [${want_calls}]\n${output}")
    math(EXPR failures "${failures} + 1")
  endif()
endmacro()
set(install "ci --no-audit --no-fund --loglevel=error")

step("no page and no packages: both are made" "${WORK}/npm")
expect(TRUE "${install};run build")
if(NOT EXISTS "${page}/dist/index.html")
  message(SEND_ERROR "${case}: no dist/index.html")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)

step("a current page is left alone" "${WORK}/npm")
expect(TRUE "")
step("a current page needs no npm" "")
expect(TRUE "")

file(TOUCH "${page}/src/main.ts")
step("a newer source rebuilds the page only" "${WORK}/npm")
expect(TRUE "run build")
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)

file(TOUCH "${page}/package-lock.json")
step("a newer lock file installs again first" "${WORK}/npm")
expect(TRUE "${install};run build")
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)

file(WRITE "${page}/public/icon.svg" "<svg/>")
step("without npm a stale page stops the build" "")
expect(FALSE "")
string(FIND "${output}" "cd ${page} && npm ci && npm run build" named)
if(named EQUAL -1)
  message(SEND_ERROR "${case}: the message does not name the commands:\n${output}")
endif()

file(REMOVE_RECURSE "${page}/dist")
step("a missing page is made again" "${WORK}/npm")
expect(TRUE "run build")
