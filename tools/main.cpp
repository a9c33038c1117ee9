/*
 * Hands the command line to runCli and exits with its status.
 */
#include "shadertool/Cli.h"

int main(int argc, char** argv)
{
    return shadertool::runCli(argc, argv);
}
