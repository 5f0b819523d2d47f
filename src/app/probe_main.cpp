// kadi-probe: plays a scenario file through the rules engine and checks its expectations.
#include <iostream>
#include <string>
#include <vector>

#include "dev/probe.h"

int main(int argc, char** argv) {
	const std::vector<std::string> args(argv, argv + argc);
	return kadi::run_probe(args, std::cout, std::cerr);
}
