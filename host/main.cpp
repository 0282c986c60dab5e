/*
 * Hands the process arguments to varno::run and exits with its status.
 */
#include "host/run.hpp"

int main(int argc, char** argv) { return varno::run(argc, argv); }
