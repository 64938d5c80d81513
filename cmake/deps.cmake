# The codec libraries: cross-built by tools/setup/setup.sh into build/deps/<arch> for Windows,
# Debian's -dev packages on the host.
add_library(lm_codecs INTERFACE)
if(LM_WIN32)
  set(LM_DEPS_PREFIX ${LM_BUILD_ROOT}/deps/${CMAKE_SYSTEM_PROCESSOR} CACHE PATH "Cross-built codec libraries")
  if(NOT EXISTS ${LM_DEPS_PREFIX}/lib/libpng16.a)
    message(FATAL_ERROR "codec libraries missing in ${LM_DEPS_PREFIX}: run tools/setup/setup.sh")
  endif()
  target_include_directories(lm_codecs INTERFACE ${LM_DEPS_PREFIX}/include)
  # Static zlib by file name: -lz would pick an import library for a DLL Windows lacks.
  target_link_libraries(lm_codecs INTERFACE
    ${LM_DEPS_PREFIX}/lib/libtheoradec.a ${LM_DEPS_PREFIX}/lib/libvorbisfile.a
    ${LM_DEPS_PREFIX}/lib/libvorbis.a ${LM_DEPS_PREFIX}/lib/libogg.a
    ${LM_DEPS_PREFIX}/lib/libpng16.a ${LM_DEPS_PREFIX}/lib/libjpeg.a
    /usr/${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32/lib/libz.a)
else()
  find_package(PNG REQUIRED)
  find_package(JPEG REQUIRED)
  find_package(ZLIB REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LM_OGG REQUIRED IMPORTED_TARGET ogg vorbis vorbisfile theoradec)
  target_link_libraries(lm_codecs INTERFACE PNG::PNG JPEG::JPEG ZLIB::ZLIB PkgConfig::LM_OGG)
endif()
