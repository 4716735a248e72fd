#include "app/run.hpp"

// The program's entry: run owns everything it starts and ends it before it returns.
int main(int argc, char** argv) { return glowmere::app::run(argc, argv); }
