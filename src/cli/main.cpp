/*
 * Runs the command line under an interruption guard. When a signal arrived, both streams are
 * flushed before Reraise is called.
 */
#include "Cli.h"
#include "Interruption.h"

#include <iostream>

int main(int argc, char** argv)
{
    zefrin::InterruptionGuard interruption;
    const int status = zefrin::RunCli(argc, argv, std::cout, std::cerr);
    if (interruption.Signal() != 0) {
        std::cout.flush();
        std::cerr.flush();
        interruption.Reraise();
    }
    return status;
}
