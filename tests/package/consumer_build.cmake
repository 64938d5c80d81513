# Installs the library from BUILD into a fresh prefix, then configures and builds the consumer
# project against it with the same toolchain. Fails on the first step that fails.
#   cmake -DBUILD=... -DWORK=... -DSOURCE=... -DTOOLCHAIN=... -P consumer_build.cmake
file(REMOVE_RECURSE ${WORK})
function(step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}")
  endif()
endfunction()
step(${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix)
# Only the public header is installed: the consumer cannot reach the library's internals.
file(GLOB headers RELATIVE ${WORK}/prefix/include ${WORK}/prefix/include/*)
if(NOT headers STREQUAL "LmLib.h")
  message(FATAL_ERROR "installed headers: ${headers}")
endif()
# A cross toolchain searches packages under its own root only: name the package folder.
step(${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -G Ninja -DCMAKE_BUILD_TYPE=Release
     -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DLmLib_DIR=${WORK}/prefix/lib/cmake/LmLib)
step(${CMAKE_COMMAND} --build ${WORK}/build)
if(NOT EXISTS ${WORK}/build/consumer.exe)
  message(FATAL_ERROR "consumer.exe was not built")
endif()
