# The layers of the game as libraries, lowest first. A row is a layer's name, the pattern of its
# files' paths below src/ (the first row that matches takes a file) and the layers it uses; each
# layer's library links only those. Static archives alone would still link a call into a layer
# above when the program links that layer too, so the test `layers` (tools/check_layers.py)
# checks against this table every layer's link line, every symbol its archive needs from
# another layer's archive, and every #include "folder/file.h" below src/.
#
#   host      what the game needs of the system it runs on: the desktop's or a browser page's
#             (run loop, addresses, display, GL attributes, storage, device), one file a build
#   engine    the engine and the platform/ headers game code calls
#   store     the preference store on SQLite
#   config    game.json and the content folder
#   services  ad service, analytics, colour picker, clock; web requests
#   vehicle   the vehicle and traffic packages
#   sound     the sound of a scene (voices, mixer, recording)
#   game      the game's own subsystems (profile, garage, driving, localization, ads, startup)
#   scenes    the scenes' builders and the session that starts the game
#   ui        the interface's layout without drawing (used headless by the console), with the
#             dashboard controls of the vehicle package it places
#   console   the automation console
#   window    the window: SDL2 + OpenGL, drawing, audio out, input, the windowed run
set(TORVALINE_LAYERS
  "host host/.*"
  "engine (engine|platform)/.* host"
  "store store/.* engine"
  "config config/.* engine"
  "services (services|net)/.* engine"
  "vehicle (vehicle|traffic)/.* engine store"
  "sound sound/.* engine vehicle"
  "game (profile|garage|driving|localization|ads|startup)/.* engine store config services vehicle"
  "scenes (scenes|app)/.* game"
  "ui ui/.* engine config vehicle"
  "console console/.* engine store services vehicle ui"
  "window front/.* console sound ui config store services vehicle engine"
)

# Includes the layers' rule does not hold yet, each with why (file -> included header).
set(TORVALINE_LAYER_EXCEPTIONS
  # The platform header of the traffic package names the package's own simulation types.
  "platform/traffic.h -> traffic/traffic_sim.h"
)

# A row of the table: name, pattern, then the layers it uses, split by spaces.
macro(torvaline_layer_row row)
  string(REGEX MATCH "^([a-z]+) +([^ ]+) *(.*)$" matched "${row}")
  set(name "${CMAKE_MATCH_1}")
  set(pattern "${CMAKE_MATCH_2}")
  separate_arguments(deps UNIX_COMMAND "${CMAKE_MATCH_3}")
endmacro()

# torvaline_layers(SOURCES): adds torvaline_<layer> for every layer that has sources among
# SOURCES (absolute paths below src/).
function(torvaline_layers sources)
  set(left ${sources})
  set(names "")
  foreach(row ${TORVALINE_LAYERS})
    torvaline_layer_row("${row}")
    set(mine ${left})
    list(FILTER mine INCLUDE REGEX "/src/(${pattern})\\.cpp$")
    if(mine)
      list(REMOVE_ITEM left ${mine})
      add_library(torvaline_${name} STATIC ${mine})
      target_include_directories(torvaline_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
      foreach(dep ${deps})
        if(TARGET torvaline_${dep})
          target_link_libraries(torvaline_${name} PUBLIC torvaline_${dep})
        endif()
      endforeach()
      list(APPEND names ${name})
    endif()
  endforeach()
  if(left)
    message(FATAL_ERROR "sources in no layer (cmake/layers.cmake): ${left}")
  endif()
  set(TORVALINE_LAYER_NAMES ${names} PARENT_SCOPE)
endfunction()

# torvaline_layer_check(): the test `layers` (desktop builds).
function(torvaline_layer_check)
  set(json "{\n  \"source\": \"${CMAKE_SOURCE_DIR}/src\",\n  \"layers\": [\n")
  set(sep "")
  foreach(row ${TORVALINE_LAYERS})
    torvaline_layer_row("${row}")
    list(JOIN deps " " deps)
    set(archive "")
    set(links "")
    if(TARGET torvaline_${name})
      set(archive "$<TARGET_FILE:torvaline_${name}>")
      set(links "$<JOIN:$<TARGET_PROPERTY:torvaline_${name},LINK_LIBRARIES>, >")
    endif()
    string(REPLACE "\\" "\\\\" pattern "${pattern}")
    string(APPEND json "${sep}    {\"name\": \"${name}\", \"pattern\": \"${pattern}\", \"deps\": \"${deps}\", \"archive\": \"${archive}\", \"links\": \"${links}\"}")
    set(sep ",\n")
  endforeach()
  string(APPEND json "\n  ],\n  \"exceptions\": [")
  set(sep "")
  foreach(e ${TORVALINE_LAYER_EXCEPTIONS})
    string(APPEND json "${sep}\"${e}\"")
    set(sep ", ")
  endforeach()
  string(APPEND json "]\n}\n")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layers.json CONTENT "${json}")
  find_program(PYTHON3 python3 REQUIRED)
  add_test(NAME layers COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tools/check_layers.py
           --nm ${CMAKE_NM} ${CMAKE_BINARY_DIR}/layers.json)
endfunction()
