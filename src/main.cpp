/*
 * Passes the command line to runLauncher and returns its result as the exit code.
 */
#include "app/startup.h"

int main(int argc, char **argv)
{
    return launcher::runLauncher(argc, argv);
}
