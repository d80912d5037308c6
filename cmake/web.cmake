# The browser build (emscripten): the targets the desktop finds on the system, made from the
# libraries tools/web/build.sh built for WebAssembly (TORVALINE_WEB_DEPS: their prefixes) and
# the header-only ones it copied. Single-threaded: no -pthread, no ASYNCIFY; the main loop is
# a frame callback.
set(TORVALINE_WEB_DEPS "" CACHE STRING "prefixes of the WebAssembly libraries (tools/web/build.sh)")
set(TORVALINE_WEB_SITE "${CMAKE_BINARY_DIR}/site" CACHE PATH "where the site is put together")

# Exceptions are part of the game's error handling; the toolchain's library gaps are filled by
# a forced header and a <coroutine> shim.
set(web_compile -fexceptions "SHELL:-include ${CMAKE_SOURCE_DIR}/tools/web/include/libcxx_gaps.h")
add_compile_options(${web_compile})
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/tools/web/include)
add_link_options(-fexceptions)

set(web_includes "")
foreach(prefix ${TORVALINE_WEB_DEPS})
  list(APPEND web_includes "${prefix}/include")
endforeach()

function(web_library target)   # web_library(TARGET lib1 lib2 ... [INCLUDE sub])
  cmake_parse_arguments(W "" "" "LIBS;INCLUDES" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(libs "")
  foreach(name ${W_LIBS})
    unset(web_lib_${name} CACHE)   # found again each time: a library's folder changes with its version
    find_library(web_lib_${name} NAMES ${name} PATHS ${TORVALINE_WEB_DEPS} PATH_SUFFIXES lib
                 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    list(APPEND libs ${web_lib_${name}})
  endforeach()
  set(dirs ${web_includes})
  foreach(sub ${W_INCLUDES})
    foreach(prefix ${TORVALINE_WEB_DEPS})
      if(EXISTS "${prefix}/include/${sub}")
        list(APPEND dirs "${prefix}/include/${sub}")
      endif()
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs}"
                        INTERFACE_INCLUDE_DIRECTORIES "${dirs}")
endfunction()

web_library(SDL2::SDL2 LIBS SDL2 INCLUDES SDL2)
web_library(PkgConfig::BULLET LIBS BulletDynamics BulletCollision LinearMath INCLUDES bullet)
web_library(SQLite::SQLite3 LIBS sqlite3)
web_library(ICU::i18n LIBS icui18n icuuc icudata)   # i18n before uc: a static link reads in order
web_library(ICU::uc LIBS icuuc icudata)
web_library(meshoptimizer::meshoptimizer LIBS meshoptimizer)
web_library(nlohmann_json::nlohmann_json)
web_library(CLI11::CLI11)
# stb and tinygltf are headers whose implementations Debian ships compiled: here they are
# compiled once for WebAssembly.
add_library(web_stb STATIC ${CMAKE_SOURCE_DIR}/tools/web/impl/stb_impl.cpp)
target_include_directories(web_stb PUBLIC ${web_includes})
foreach(prefix ${TORVALINE_WEB_DEPS})
  if(EXISTS "${prefix}/include/stb")
    target_include_directories(web_stb PUBLIC "${prefix}/include/stb")
  endif()
endforeach()
target_compile_options(web_stb PRIVATE -w)
add_library(PkgConfig::STB ALIAS web_stb)
add_library(web_tinygltf STATIC ${CMAKE_SOURCE_DIR}/tools/web/impl/tinygltf_impl.cpp)
target_link_libraries(web_tinygltf PUBLIC web_stb)
target_compile_options(web_tinygltf PRIVATE -w)
add_library(TinyGLTF::TinyGLTF ALIAS web_tinygltf)

# The content lives at /content in the browser's file system.
add_compile_definitions(TORVALINE_SOURCE_DIR="/")

# ICU's data archive (cut to the game's locales by build.sh), preloaded at /icu.
set(web_icu_data "")
foreach(prefix ${TORVALINE_WEB_DEPS})
  file(GLOB found "${prefix}/share/icudt*l.dat")
  if(found)
    list(GET found 0 web_icu_data)
  endif()
endforeach()
if(NOT web_icu_data)
  message(FATAL_ERROR "no ICU data archive (share/icudt*l.dat) among TORVALINE_WEB_DEPS")
endif()
get_filename_component(web_icu_name ${web_icu_data} NAME)

# Links the program and puts the site together in TORVALINE_WEB_SITE.
function(torvaline_web_site target)
  set(site ${TORVALINE_WEB_SITE})
  set(font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
  # SDL's audio needs two JS helpers; their names begin with $, which no shell line keeps.
  file(WRITE ${CMAKE_BINARY_DIR}/web_link.rsp "'-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=$autoResumeAudioContext,$dynCall'\n")
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=1048576
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFETCH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
    -sEXIT_RUNTIME=0 -sMODULARIZE=0
    "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','ENV','addRunDependency','removeRunDependency','ccall']"
    "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
    "@${CMAKE_BINARY_DIR}/web_link.rsp"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
    "SHELL:--preload-file ${font}@/content/fonts/DejaVuSans.ttf"
    "SHELL:--preload-file ${web_icu_data}@/icu/${web_icu_name}")
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${site})
  file(GLOB_RECURSE web_content CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web_content} ${web_icu_data})
  # The hand-written page, the files beside it and the icons.
  set(web_page ${CMAKE_SOURCE_DIR}/tools/web/index.html ${CMAKE_SOURCE_DIR}/tools/web/page.js)
  file(GLOB web_static CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/web/site/*)
  file(GLOB web_icons CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/icons/*.png)
  add_custom_target(torvaline_web ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${site}/icons
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${web_page} ${web_static} ${site}/
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/packaging/icons ${site}/icons
    DEPENDS ${target} ${web_page} ${web_static} ${web_icons}
    COMMENT "Putting the site together in ${site}")
endfunction()
