# Installs the build into a temporary DESTDIR as a package would (prefix /usr), checks the
# desktop entry, the AppStream metadata and the icons, and starts the installed program headless
# from a folder outside the source tree: once as installed, once in a window (handed over to the
# installed window program), once with its installed configuration taken away (it must then fail naming the installed path, not fall back to the
# source tree).
cmake_minimum_required(VERSION 3.25)
set(root ${WORK}/root)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/run/profile)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc})\n--- stdout\n${out}\n--- stderr\n${err}")
  endif()
endfunction()

run("cmake --install" ${CMAKE_COMMAND} -E env DESTDIR=${root} ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr)

set(share ${root}/usr/share)
foreach(f ${root}/usr/bin/torvaline ${root}/usr/bin/torvaline-window ${share}/torvaline/content/game.json ${share}/torvaline/content/game.schema.json
          ${share}/applications/${APP_ID}.desktop ${share}/metainfo/${APP_ID}.metainfo.xml
          ${share}/icons/hicolor/scalable/apps/${APP_ID}.svg)
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
foreach(size ${ICON_SIZES})
  set(icon ${share}/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
  if(NOT EXISTS ${icon})
    message(FATAL_ERROR "not installed: ${icon}")
  endif()
  # The PNG header's width and height (big-endian at bytes 16 and 20) match the folder.
  file(READ ${icon} header LIMIT 24 HEX)
  string(SUBSTRING ${header} 32 8 w)
  string(SUBSTRING ${header} 40 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  if(NOT w EQUAL size OR NOT h EQUAL size)
    message(FATAL_ERROR "${icon} is ${w}x${h}, not ${size}x${size}")
  endif()
endforeach()

run("desktop-file-validate" desktop-file-validate ${share}/applications/${APP_ID}.desktop)
# The metainfo and the desktop entry it launches, as a software centre reads the installed tree.
run("appstreamcli validate-tree" appstreamcli validate-tree --no-net ${root}/usr)
file(STRINGS ${share}/applications/${APP_ID}.desktop entry)
foreach(line "Exec=torvaline" "Icon=${APP_ID}")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "${APP_ID}.desktop lacks ${line}")
  endif()
endforeach()

# The installed program, started from a folder of its own with no content override.
file(WRITE ${WORK}/run/start.tvs "frames 5\nexpect scene Garage\nexpect store Language == \"ENG\"\nquit\n")
set(game ${CMAKE_COMMAND} -E chdir ${WORK}/run ${CMAKE_COMMAND} -E env --unset=TORVALINE_CONTENT
    ${root}/usr/bin/torvaline --headless --profile ${WORK}/run/profile --system-language English
    --set net.probeUrl=http://127.0.0.1:9/ --set promotion.checkUrl=http://127.0.0.1:9/check
    --set promotion.linkUrl=http://127.0.0.1:9/link --set promotion.imageUrl=http://127.0.0.1:9/image
    --script ${WORK}/run/start.tvs)
run("the installed program" ${game})

# A windowed run of the installed program (SDL's offscreen driver, no display needed): handed
# over to the installed window program, which finds the same content.
file(WRITE ${WORK}/run/window.tvs "frames 5\nexpect scene Garage\nprint scene\nquit\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E chdir ${WORK}/run ${CMAKE_COMMAND} -E env --unset=TORVALINE_CONTENT
                        SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
                        ${root}/usr/bin/torvaline --profile ${WORK}/run/window-profile --system-language English
                        --set net.probeUrl=http://127.0.0.1:9/ --set promotion.checkUrl=http://127.0.0.1:9/check
                        --set promotion.linkUrl=http://127.0.0.1:9/link --set promotion.imageUrl=http://127.0.0.1:9/image
                        --script ${WORK}/run/window.tvs
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "Garage\n")
  message(FATAL_ERROR "the installed program in a window failed (${rc})\n--- stdout\n${out}\n--- stderr\n${err}")
endif()

file(RENAME ${share}/torvaline/content/game.json ${WORK}/game.json)
execute_process(COMMAND ${game} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(RENAME ${WORK}/game.json ${share}/torvaline/content/game.json)
string(FIND "${err}" "${share}/torvaline/content/game.json" named)
if(rc EQUAL 0 OR named EQUAL -1)
  message(FATAL_ERROR "without its installed game.json the program should fail naming it (${rc})\n--- stderr\n${err}")
endif()
file(REMOVE_RECURSE ${WORK})
