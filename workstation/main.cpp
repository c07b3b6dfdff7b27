/*
 * The program's entry point: it passes the arguments to WorkstationMain and returns its result as
 * the exit code.
 */
#include "WorkstationMain.h"

int main(int argc, char** argv)
{
    return WorkstationMain(argc, argv);
}
