# SDL2 as `tools/setup/setup.sh sdl2` builds it into build/deps/sdl2/<arch>: static, for the
# sprite benchmark's peer program alone (tools/bench.sh configures its tree with LM_BENCH_SDL2).
# The library never links it, and the other build trees never look for it.
set(LM_SDL2_PREFIX ${LM_BUILD_ROOT}/deps/sdl2/${CMAKE_SYSTEM_PROCESSOR} CACHE PATH
    "SDL2 cross-built by tools/setup/setup.sh sdl2")
# Outside the cross toolchain's root, which would otherwise prefix every search path.
find_package(SDL2 CONFIG PATHS ${LM_SDL2_PREFIX} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT TARGET SDL2::SDL2-static)
  message(FATAL_ERROR "SDL2 missing in ${LM_SDL2_PREFIX}: run tools/setup/setup.sh sdl2")
endif()
