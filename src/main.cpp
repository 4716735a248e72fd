#include "app/run.hpp"

// The program's entry: everything happens in run, which does not return.
int main(int argc, char** argv) { glowmere::app::run(argc, argv); }
