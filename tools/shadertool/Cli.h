#pragma once

namespace shadertool {

// Exit statuses of nimbo-shader.
enum ExitCode { kExitOk = 0, kExitShaderProblem = 1, kExitUsage = 2 };

// The whole command line of nimbo-shader: check, render, bench, watch, help.
int runCli(int argc, char** argv);

} // namespace shadertool
