/*
 * Hands the command line to the host and returns its result.
 */
#include "app/host/host.hpp"

int main(int argc, char** argv) { return norvi::app::run(argc, argv); }
