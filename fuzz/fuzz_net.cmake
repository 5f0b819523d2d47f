# Targets over the network and capture readers (their libraries need Qt). The envelope target takes
# the protocol's own sources rather than all of kadi_net, whose coroutine code clang 14 cannot
# build with the fuzzer's coverage instrumentation.
kadi_fuzz_target(fuzz_envelope LIBS kadi_engine kadi_platform_qt Qt6::Core)
target_sources(fuzz_envelope PRIVATE
	${CMAKE_SOURCE_DIR}/src/net/net_protocol.cpp
	${CMAKE_SOURCE_DIR}/src/net/lobby_state.cpp
	${CMAKE_SOURCE_DIR}/src/net/net_authority.cpp
)
kadi_fuzz_target(fuzz_capture LIBS kadi_ai)
