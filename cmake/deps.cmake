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
  pkg_check_modules(LM_OGG REQUIRED IMPORTED_TARGET ogg vorbis theoradec)
  # libvorbisfile from the source set-up unpacks and patches (tools/setup/libvorbis-*.patch):
  # the code the Windows builds link, so the host tests and fuzz targets check the same fixes.
  set(LM_VORBIS_SOURCE ${LM_BUILD_ROOT}/deps/src/libvorbis-x86_64 CACHE PATH
      "libvorbis sources as tools/setup/setup.sh unpacked and patched them")
  if(EXISTS ${LM_VORBIS_SOURCE}/lib/vorbisfile.c)
    add_library(lm_vorbisfile STATIC ${LM_VORBIS_SOURCE}/lib/vorbisfile.c)
    target_include_directories(lm_vorbisfile PRIVATE ${LM_VORBIS_SOURCE}/lib
                                                     ${LM_VORBIS_SOURCE}/include)
    # Its own code, not ours to warn about; the sanitizers and coverage of the build still apply.
    target_compile_options(lm_vorbisfile PRIVATE -w)
    target_link_libraries(lm_vorbisfile PRIVATE lm_options PUBLIC PkgConfig::LM_OGG)
    target_link_libraries(lm_codecs INTERFACE lm_vorbisfile)
  else()
    message(WARNING "no patched libvorbis sources in ${LM_VORBIS_SOURCE} (run "
                    "tools/setup/setup.sh deps): the host build links Debian's libvorbisfile")
    pkg_check_modules(LM_VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
    target_link_libraries(lm_codecs INTERFACE PkgConfig::LM_VORBISFILE)
  endif()
  target_link_libraries(lm_codecs INTERFACE PNG::PNG JPEG::JPEG ZLIB::ZLIB PkgConfig::LM_OGG)
endif()
