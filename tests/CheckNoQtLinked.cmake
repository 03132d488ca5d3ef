# Fails when PROGRAM loads a Qt or ICU library, directly or through another library.
#   cmake -DLDD=ldd -DPROGRAM=path/to/zefrin-cli -P CheckNoQtLinked.cmake
execute_process(COMMAND ${LDD} ${PROGRAM}
    OUTPUT_VARIABLE loaded ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "ldd ${PROGRAM} failed (${status}): ${errors}")
endif()
# A dynamic program always loads the C library: without it the listing itself is suspect.
if(NOT loaded MATCHES "libc\\.so")
    message(FATAL_ERROR "ldd listed no C library for ${PROGRAM}:\n${loaded}")
endif()
string(REGEX MATCHALL "lib(Qt[0-9]*[A-Za-z]*|icu[a-z0-9]*)\\.so[^ \t\n]*" unwanted "${loaded}")
if(unwanted)
    list(REMOVE_DUPLICATES unwanted)
    message(FATAL_ERROR "${PROGRAM} loads ${unwanted}:\n${loaded}")
endif()
message(STATUS "${PROGRAM} loads no Qt or ICU library")
