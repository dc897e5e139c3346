/*
 * Hands the command line to vyxterm_main and returns its result as the exit status.
 */
#include "app/startup.h"

int main(int argc, char** argv) { return vyxterm_main(argc, argv); }
