# Compiler options shared by every target, and the small functions each module folder uses to
# add its files.

# LM_TSAN=ON (host build): ThreadSanitizer instead of AddressSanitizer and UBSan.
option(LM_TSAN "Host build under ThreadSanitizer" OFF)
# LM_SANITIZE=OFF (host build): no sanitizers, for the benchmark tree that tools/bench.sh makes.
option(LM_SANITIZE "Host build under AddressSanitizer and UBSan" ON)
if(LM_TSAN)
  set(LM_SANITIZERS thread)
else()
  set(LM_SANITIZERS address,undefined)
endif()

add_library(lm_options INTERFACE)
target_compile_options(lm_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Sources are UTF-8; every text the library writes is CP932 at run time.
  target_compile_options(lm_options INTERFACE -finput-charset=UTF-8 -fexec-charset=CP932)
endif()

if(LM_WIN32)
  target_compile_definitions(lm_options INTERFACE LM_WIN32=1 WIN32_LEAN_AND_MEAN NOMINMAX
    _WIN32_WINNT=0x0601 WINVER=0x0601 DIRECTINPUT_VERSION=0x0800)
  target_link_options(lm_options INTERFACE -static -static-libgcc -static-libstdc++)
  target_link_libraries(lm_options INTERFACE user32 gdi32 kernel32 ole32 oleaut32 uuid
    dxguid strmiids winmm)
else()
  target_compile_definitions(lm_options INTERFACE LM_HOST=1)
  if(LM_FUZZ)
    target_compile_options(lm_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -g)
    target_link_options(lm_options INTERFACE -fsanitize=address,undefined)
  elseif(LM_TSAN)
    target_compile_options(lm_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer -g)
    target_link_options(lm_options INTERFACE -fsanitize=thread)
  elseif(LM_SANITIZE)
    target_compile_options(lm_options INTERFACE -fsanitize=address,undefined
      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(lm_options INTERFACE -fsanitize=address,undefined)
  endif()
  find_package(Threads REQUIRED)
  target_link_libraries(lm_options INTERFACE Threads::Threads)
endif()

# lm_sources(files...)        portable files, in both builds
# lm_win32_sources(files...)  files that need Win32, Direct3D and the rest of the platform
# lm_host_sources(files...)   files of the host build only (the POSIX platform layer)
function(lm_sources)
  target_sources(LmLib PRIVATE ${ARGN})
endfunction()
function(lm_win32_sources)
  if(LM_WIN32)
    target_sources(LmLib PRIVATE ${ARGN})
  endif()
endfunction()
function(lm_host_sources)
  if(NOT LM_WIN32)
    target_sources(LmLib PRIVATE ${ARGN})
  endif()
endfunction()
